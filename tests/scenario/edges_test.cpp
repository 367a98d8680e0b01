// The edges of the account through the whole program headless: totals near
// the largest figure, files without check numbers, saves the series refuses,
// conversions and starts that would lose a file, damaged headers and the
// file's row limits.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/scenario.h"
#include "support/test_support.h"

namespace {

bool holds(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

const char* const TOTAL_NOTICE =
    "  No total can pass 4,294,967,295.99: the row stays as it was.  Press any key.";

// A figure of 2^31 dollars or more (a file may hold one) went negative on
// the next sum: a check of 1.00 on +2,157,483,639.99 gave -2,137,483,657.01.
TEST(Edges, RegressTotalPast2To31DollarsStaysExact) {
    const std::map<std::string, std::string> files = {
        {"checking.act",
         account_file_text({{' ', 0, '+', 2157483639ul, 99}, {' ', 101, '+', 0, 0}}, true)}};
    ScenarioResult r = run_files_and_keys(files, "x1{ENTER}{ESC}qyy");
    ASSERT_TRUE(r.exited) << r.error_output;
    EXPECT_EQ(r.exit_status, 0) << r.ascii_screen();
    EXPECT_TRUE(holds(r.files.at("checking.act"), "\" \"101  \"-\"1.0  \"+\"2157483638.99  "))
        << r.files.at("checking.act");
}

// An entry, a mark or a deletion that would carry a total or balance past
// the largest figure a Money holds is refused with a notice; the row stays
// as it was and editing goes on.
TEST(Edges, RegressEntryPastTheLargestFigureIsRefusedAndTheRowKept) {
    // Opening 4,294,967,290.00 marked, a check of 20.00, a deposit of 10.00,
    // the new-entry row.
    const std::map<std::string, std::string> files = {
        {"checking.act", account_file_text({{'O', 0, '+', 4294967290ul, 0},
                                            {' ', 101, '-', 20, 0},
                                            {' ', 0, '+', 10, 0},
                                            {' ', 102, '+', 0, 0}},
                                           true)}};
    struct Case {
        const char* what;
        const char* keys;  // up to the notice
    } const cases[] = {
        {"a deposit past it", "x30+"},
        {"a check made a deposit", "x{UP}{UP}20+y"},
        {"a marked deposit past it", "x{UP}{UP}{SPACE}6+y"},
        {"a deposit marked", "x{UP}{SPACE}{DOWN}"},
        {"a deleted check", "x{UP}{UP}{DEL}y"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScenarioResult told = run_files_and_keys(files, c.keys);
        ASSERT_TRUE(told.exited) << told.error_output;
        EXPECT_EQ(told.exit_status, 97) << told.ascii_screen();
        EXPECT_EQ(told.ascii_row(25).substr(0, 78), TOTAL_NOTICE) << told.ascii_screen();

        // After a key the row is as it was; quitting with a save keeps every figure.
        ScenarioResult r = run_files_and_keys(files, std::string(c.keys) + "k{ESC}qyy");
        ASSERT_TRUE(r.exited) << r.error_output;
        EXPECT_EQ(r.exit_status, 0) << r.ascii_screen();
        const std::string& act = r.files.at("checking.act");
        EXPECT_TRUE(holds(act, "\"O\"0  \"+\"4294967290.0  \"+\"4294967290.0  \"+\"4294967290.0"))
            << act;
        EXPECT_TRUE(holds(act, "\" \"101  \"-\"20.0  \"+\"4294967270.0  \"+\"4294967290.0  "))
            << act;
        EXPECT_TRUE(holds(act, "\" \"0  \"+\"10.0  \"+\"4294967280.0  \"+\"4294967290.0  ")) << act;
        EXPECT_TRUE(holds(act, "\" \"102  \"+\"0.0  \"+\"4294967280.0  \"+\"4294967290.0  "))
            << act;
    }
    // Up to the largest figure itself is taken.
    ScenarioResult r = run_files_and_keys(files, "x15.99+{ESC}qyy");
    ASSERT_TRUE(r.exited) << r.error_output;
    EXPECT_EQ(r.exit_status, 0) << r.ascii_screen();
    EXPECT_TRUE(holds(r.files.at("checking.act"), "\"+\"15.99  \"+\"4294967295.99  "))
        << r.files.at("checking.act");
}

// A first file of deposits only, its new-entry row at slot 499 offering
// check number `offered`.
std::string deposits_only_file(unsigned offered) {
    std::vector<FileRow> rows = {{' ', 0, '+', 1000, 0}};
    for (int i = 1; i < 499; ++i) rows.push_back({' ', 0, '+', 1, 0});
    rows.push_back({' ', offered, '+', 0, 0});
    return account_file_text(rows, true);
}

// An account kept without check numbers ended with 67 when its full file was
// to be closed, losing the session: it could never hold more than 498
// transactions. It closes now, and typing goes on in the new file.
TEST(Edges, RegressFullFileWithoutCheckNumbersIsClosedAndTypingGoesOn) {
    for (unsigned offered : {101u, 0u}) {
        SCOPED_TRACE(offered);
        const std::string before = deposits_only_file(offered);
        ScenarioResult r =
            run_files_and_keys({{"checking.act", before}}, "x25+cy10{ENTER}{ESC}qyy");
        ASSERT_TRUE(r.exited) << r.error_output;
        EXPECT_EQ(r.exit_status, 0) << r.ascii_screen();
        ASSERT_EQ(r.files.count("checking.001"), 1u) << r.ascii_screen();
        const std::string& closed = r.files.at("checking.001");
        EXPECT_EQ(closed.substr(0, 35), "2.00  checking.act  checking.act \r\n");
        EXPECT_EQ(closed.substr(35, 6), " 500  ");
        EXPECT_TRUE(holds(closed, "\" \"0  \"+\"25.0  \"+\"1523.0  ")) << closed;
        const std::string number = offered != 0 ? "101" : "1";
        const std::string next = offered != 0 ? "102" : "2";
        EXPECT_EQ(r.files.at("checking.act"),
                  crlf("2.00  checking.001  checking.act \n"
                       "   2   06/16/90   09:05:07\n"
                       "\" \"0  \"+\"0.0  \"+\"1523.0  \"+\"0.0  \"Carry-over.        \" \n"
                       "\" \"" +
                       number +
                       "  \"-\"10.0  \"+\"1513.0  \"+\"0.0  \"                   \" \n"
                       "\" \"" +
                       next + "  \"+\"0.0  \"+\"1513.0  \"+\"0.0  \"                   \" \n"));
    }
}

// A closed file without check numbers, changed and saved: the later file
// takes the new figures and no number (it ended with 67).
TEST(Edges, RegressClosedFileWithoutCheckNumbersIsSaved) {
    const std::map<std::string, std::string> files = {
        {"checking.001", account_file_text({{' ', 0, '+', 500, 0}, {' ', 0, '-', 1, 0}}, false,
                                           "checking.act", "checking.act")},
        {"checking.act",
         account_file_text({{' ', 7, '+', 499, 0, "Carry-over."}, {' ', 8, '+', 0, 0}}, true,
                           "checking.001")}};
    ScenarioResult r = run_files_and_keys(files, "x{ESC}fpyn{CTRLBS}2-y{ESC}qyy");
    ASSERT_TRUE(r.exited) << r.error_output;
    EXPECT_EQ(r.exit_status, 0) << r.ascii_screen();
    EXPECT_TRUE(holds(r.files.at("checking.001"), "\" \"0  \"-\"2.0  \"+\"498.0  "))
        << r.files.at("checking.001");
    EXPECT_TRUE(
        holds(r.files.at("checking.act"), "\" \"0  \"+\"0.0  \"+\"498.0  \"+\"0.0  \"Carry-over."))
        << r.files.at("checking.act");
    EXPECT_TRUE(holds(r.files.at("checking.act"), "\" \"8  \"+\"0.0  \"+\"498.0  "))
        << r.files.at("checking.act");
}

// A save that meets a missing or damaged later file ended the run (66, 31),
// losing what was typed. It is told on the prompt line as a refused save is,
// every file stays as it was, editing goes on with what was typed, and a quit
// without a later save ends with that status.
TEST(Edges, RegressSaveRefusedByALaterFileKeepsTheSession) {
    const std::string closed = account_file_text({{' ', 100, '+', 500, 0}, {' ', 101, '-', 1, 0}},
                                                 false, "checking.act", "checking.002");
    // The active file's previous is checking.001, so that it can be reached.
    const std::string active = account_file_text(
        {{' ', 101, '+', 499, 0, "Carry-over."}, {' ', 102, '+', 0, 0}}, true, "checking.001");
    struct Case {
        const char* what;
        std::map<std::string, std::string> files;
        const char* told;
        int status;
    } const cases[] = {
        {"a missing next file",
         {{"checking.001", closed}, {"checking.act", active}},
         "  Not saved: checking.002: the file is missing.  Press any key.",
         66},
        {"an empty next file",
         {{"checking.001", closed}, {"checking.002", ""}, {"checking.act", active}},
         "  Not saved: checking.002: the file is damaged.  Press any key.",
         31},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* save : {"{ESC}fsy", "{ESC}qyy"}) {
            SCOPED_TRACE(save);
            const std::string typed = std::string("x{ESC}fpyn{CTRLBS}7{ENTER}y") + save;
            ScenarioResult told = run_files_and_keys(c.files, typed);
            ASSERT_TRUE(told.exited) << told.error_output;
            EXPECT_EQ(told.exit_status, 97) << told.ascii_screen();
            EXPECT_EQ(told.ascii_row(25).substr(0, std::string(c.told).size()), c.told)
                << told.ascii_screen();
            EXPECT_EQ(told.cells(7, 26, 36), "      7.00-") << told.ascii_screen();

            // A key, and the typed row is still there to edit; quit without saving.
            ScenarioResult r = run_files_and_keys(c.files, typed + "k{ESC}qyn");
            ASSERT_TRUE(r.exited) << r.error_output;
            EXPECT_EQ(r.exit_status, c.status) << r.ascii_screen();
            EXPECT_EQ(r.files, c.files) << "a file was changed";
            // Saving again after the refusal is refused again.
            r = run_files_and_keys(c.files, typed + "k{ESC}qyyk{ESC}qyn");
            ASSERT_TRUE(r.exited) << r.error_output;
            EXPECT_EQ(r.exit_status, c.status) << r.ascii_screen();
            EXPECT_EQ(r.files, c.files) << "a file was changed";
        }
    }
}

// A version-1 account of entries 0..n, one deposit of 1.00 each.
std::string version1_text(unsigned n) {
    char line[128];
    std::snprintf(line, sizeof line,
                  "1.00  checking.act  checking.act \r\n%4u   06/15/90   14:30:00\r\n", n);
    std::string out = line;
    for (unsigned i = 0; i <= n; ++i) {
        std::snprintf(line, sizeof line, "\" \"0  \"+\"1.0  \"+\"%u.0  \"+\"0.0  \"%-20s\" \r\n",
                      i + 1, "version one");
        out += line;
    }
    return out;
}

// A version-1 conversion over a closed file the series would be written as
// replaced it, its content kept nowhere. It is refused before anything is
// written, the file in the way named, as the closing of a full file does.
TEST(Edges, RegressConversionNeverReplacesAClosedFile) {
    struct Case {
        unsigned n;
        const char* in_the_way;
    } const cases[] = {{600, "checking.001"}, {1200, "checking.002"}, {1200, "checking.001"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in_the_way);
        const std::map<std::string, std::string> files = {
            {"checking.act", version1_text(c.n)},
            {c.in_the_way, account_file_text({{' ', 0, '+', 5, 0}}, false)}};
        ScenarioResult r = run_files_and_keys(files, "xY");
        ASSERT_TRUE(r.exited) << r.error_output;
        EXPECT_EQ(r.exit_status, 16) << r.ascii_screen();
        EXPECT_TRUE(holds(r.ascii_screen(), std::string(c.in_the_way) +
                                                " already exists; the account cannot be "
                                                "converted over it."))
            << r.ascii_screen();
        EXPECT_EQ(r.files.size(), files.size()) << "a file was written";
        EXPECT_TRUE(r.files.at("checking.act") == files.at("checking.act"))
            << "the version-1 file was changed";
        EXPECT_TRUE(r.files.at(c.in_the_way) == files.at(c.in_the_way)) << "the file in the way";
    }
    // With the names free, the same account converts.
    ScenarioResult r = run_files_and_keys({{"checking.act", version1_text(600)}}, "xY");
    ASSERT_TRUE(r.exited) << r.error_output;
    EXPECT_EQ(r.exit_status, 97) << r.ascii_screen();
    EXPECT_EQ(r.files.count("checking.001"), 1u);
    EXPECT_EQ(r.files.count("act_prev.old"), 1u);
}

// A first line whose file name runs into the next field left the count
// unreadable: the register showed an empty account, and a save wrote it over
// the real one. A damaged header is refused before the register is drawn.
TEST(Edges, RegressDamagedHeaderIsRefusedBeforeTheRegisterIsDrawn) {
    const std::string rows =
        "\"O\"0  \"+\"500.0  \"+\"500.0  \"+\"500.0  \"                   \" \r\n"
        "\" \"101  \"-\"25.5  \"+\"474.95  \"+\"500.0  \"                   \" \r\n"
        "\" \"102  \"+\"0.0  \"+\"474.95  \"+\"500.0  \"                   \" \r\n";
    struct Case {
        const char* header;
        int status;
    } const cases[] = {
        {"2.00  checking.actXYZ  checking.act \r\n   2   06/16/90   09:05:07\r\n", 31},
        {"2.00  checking.act  checking.act \r\n  2x   06/16/90   09:05:07\r\n", 21},
        {"2.00  checking.act  checking.act \r\n  xx   06/16/90   09:05:07\r\n", 21},
        {"2.00  checking.act  checking.bad \r\n   2   06/16/90   09:05:07\r\n", 31},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        const std::map<std::string, std::string> files = {{"checking.act", c.header + rows}};
        ScenarioResult r = run_files_and_keys(files, "x{ESC}qyy");
        ASSERT_TRUE(r.exited) << r.error_output;
        EXPECT_EQ(r.exit_status, c.status) << r.ascii_screen();
        EXPECT_TRUE(holds(r.ascii_screen(),
                          "Spurious file checking.act exists, please delete and start over."))
            << r.ascii_screen();
        EXPECT_FALSE(holds(r.ascii_screen(), "Check Num.")) << r.ascii_screen();
        EXPECT_EQ(r.files, files);
    }
}

// With checking.act gone beside closed files, the start offered a new
// account, which orphaned the series. It says the active file is missing,
// names the series' last file and ends (66, as for a missing next file),
// writing nothing.
TEST(Edges, RegressMissingActiveFileBesideClosedFilesIsNotANewAccount) {
    const std::string closed = account_file_text({{' ', 100, '+', 5, 0}}, false);
    const std::map<std::string, std::string> files = {
        {"checking.001", closed}, {"checking.002", closed}, {"checking.old", closed}};
    ScenarioResult r = run_files_and_keys(files, "x101{ENTER}y");
    ASSERT_TRUE(r.exited) << r.error_output;
    EXPECT_EQ(r.exit_status, 66) << r.ascii_screen();
    EXPECT_TRUE(holds(r.ascii_screen(),
                      "\"checking.act\" is missing from this account; its last file is "
                      "checking.002."))
        << r.ascii_screen();
    EXPECT_EQ(r.files, files);
    // Without closed files, the start still makes a new account.
    ScenarioResult fresh = run_files_and_keys({{"checking.old", closed}}, "x");
    ASSERT_TRUE(fresh.exited) << fresh.error_output;
    EXPECT_EQ(fresh.exit_status, 97) << fresh.ascii_screen();
}

}  // namespace
