// Faults an acceptance run found, each through the whole program headless:
// a figure wider than its cells, an amount of eight dollar digits, the
// message of a file without check numbers, an active file without entries,
// and a file change to a file of the series that is missing.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/scenario.h"
#include "support/test_support.h"

namespace {

const char* const OPENING_500 = "\"+\"500.0";

// A fault found by the acceptance run and since fixed: the header figure took
// `room - text.size()` of a text wider than its room and aborted the program
// with std::length_error at start, leaving the terminal raw. Such a figure
// (here cents far above 99) in a row was drawn over the frame lines.
TEST(AcceptanceFaults, RegressFigureWiderThanItsHeaderCellsIsDrawnInThemWithoutACrash) {
    const char* wide = "\"+\"99999999999999999999.99999999";
    ScenarioResult r = run_files_and_keys(
        {{"checking.act", file_with_header("checking.act", "checking.act", 1,
                                           entry_text(' ', 0, wide, wide, wide) +
                                               entry_text(' ', 101, wide, wide, wide))}},
        "x");
    ASSERT_TRUE(r.exited) << r.error_output;
    EXPECT_EQ(r.exit_status, 97) << "the program waits for keys\n" << r.error_output;
    EXPECT_EQ(r.ascii_row(4).substr(0, 1), "|");
    for (int col : {14, 20, 40, 60, 80}) EXPECT_EQ(r.cells(4, col, col), "|") << col;
    EXPECT_EQ(r.cells(4, 22, 25), "Amt:");
    EXPECT_EQ(r.cells(4, 42, 45), "Tot:");
    EXPECT_EQ(r.cells(4, 62, 65), "Bal:");
    // The rows keep their frame lines too.
    for (int line : {6, 7})
        for (int col : {14, 20, 40, 60, 80})
            EXPECT_EQ(r.cells(line, col, col), "|") << line << " " << col << "\n"
                                                    << r.ascii_screen();
}

// A fault found by the acceptance run and since fixed: the amount field holds
// seven dollar digits, and a stored amount of more was cut to its last seven
// when its row was opened; completing the row without retyping stored the
// cut value (20,000,000.00 became 0.00 and every later total dropped).
TEST(AcceptanceFaults, RegressAmountOfEightDollarDigitsKeepsItsValueWhenCompletedUntyped) {
    const std::string rows =
        entry_text(' ', 0, OPENING_500, OPENING_500, OPENING_500) +
        entry_text(' ', 101, "\"-\"20000000.0", "\"-\"19999500.0", OPENING_500) +
        entry_text(' ', 102, "\"-\"0.0", "\"-\"19999500.0", OPENING_500);
    // Up to the check, Enter on it as it stands, then save and quit; then the
    // same with the cents retyped, which keeps the dollars too.
    struct Case {
        const char* keys;
        const char* row;
    } const cases[] = {
        {"x{UP}{ENTER}y{ESC}qyy", "\" \"101  \"-\"20000000.0  \"-\"19999500.0  "},
        {"x{UP}.25{ENTER}y{ESC}qyy", "\" \"101  \"-\"20000000.25  \"-\"19999500.25  "},
        {"x{UP}7{ENTER}y{ESC}qyy", "\" \"101  \"-\"7.0  \"+\"493.0  "},  // retyped
    };
    const std::map<std::string, std::string> files = {
        {"checking.act", file_with_header("checking.act", "checking.act", 2, rows)}};
    // The field shows the last seven digits.
    ScenarioResult opened = run_files_and_keys(files, "x{UP}");
    EXPECT_EQ(opened.cells(7, 26, 36), "0000000.00-") << opened.ascii_screen();
    for (const Case& c : cases) {
        ScenarioResult r = run_files_and_keys(files, c.keys);
        ASSERT_TRUE(r.exited) << r.error_output;
        EXPECT_EQ(r.exit_status, 0) << c.keys << "\n" << r.error_output;
        ASSERT_TRUE(r.files.count("checking.act"));
        EXPECT_NE(r.files.at("checking.act").find(c.row), std::string::npos)
            << c.keys << "\n"
            << r.files.at("checking.act");
    }
}

// A fault found by the acceptance run and since fixed: the message of a
// closed file without any check number ("File has negative number of
// records??", status 67) was written over the top border of the screen when
// the save came from Quit, which had put the cursor at the top left. Such a
// file is saved now (it hands on no check number): the top border stays, and
// the later file's carry-over row has no number.
TEST(AcceptanceFaults, RegressNoCheckNumberMessageLeavesTheTopBorder) {
    const std::string closed =
        file_with_header("checking.act", "checking.act", 2,
                         entry_text(' ', 0, OPENING_500, OPENING_500, OPENING_500) +
                             entry_text(' ', 0, "\"-\"1.0", "\"+\"499.0", OPENING_500));
    const std::string active =
        file_with_header("checking.001", "checking.act", 1,
                         entry_text(' ', 0, "\"+\"0.0", "\"+\"499.0", OPENING_500) +
                             entry_text(' ', 101, "\"-\"0.0", "\"+\"499.0", OPENING_500));
    // Previous file (sure, no save), then Save or Quit with a save (sure):
    // the series update finds no check number to carry.
    struct Case {
        const char* keys;
        int status;
    } const cases[] = {{"x{ESC}fpyn{ESC}fsy", 97}, {"x{ESC}fpyn{ESC}qyy", 0}};
    for (const Case& c : cases) {
        ScenarioResult r =
            run_files_and_keys({{"checking.001", closed}, {"checking.act", active}}, c.keys);
        ASSERT_TRUE(r.exited) << r.error_output;
        ASSERT_EQ(r.exit_status, c.status) << c.keys << "\n" << r.ascii_screen();
        if (c.status == 97) {
            EXPECT_EQ(r.ascii_row(1),
                      "+======================+===========================+"
                      "===========================+")
                << c.keys << "\n"
                << r.ascii_screen();
        }
        EXPECT_EQ(r.ascii_screen().find("File has negative number of records??"), std::string::npos)
            << c.keys << "\n"
            << r.ascii_screen();
        EXPECT_NE(r.files.at("checking.act").find("\" \"0  \"+\"0.0  \"+\"499.0  "),
                  std::string::npos)
            << r.files.at("checking.act");
        EXPECT_NE(r.files.at("checking.act").find("\" \"101  \"-\"0.0  \"+\"499.0  "),
                  std::string::npos)
            << r.files.at("checking.act");
    }
}

// An active file with no entries (a converted version-1 file can be one):
// the header shows slot 0's figures and no command reads outside the slots
// (the sanitizer build checks every index).
TEST(AcceptanceFaults, ActiveFileWithoutEntriesShowsSlotZeroAndReadsNoSlotOutside) {
    const std::string file =
        file_with_header("checking.act", "checking.act", 0,
                         entry_text('O', 0, OPENING_500, OPENING_500, OPENING_500));
    ScenarioResult first = run_files_and_keys({{"checking.act", file}}, "x");
    ASSERT_TRUE(first.exited) << first.error_output;
    EXPECT_EQ(first.cells(4, 26, 39), " $    500.00+ ");
    EXPECT_EQ(first.cells(4, 46, 59), " $    500.00+ ");
    EXPECT_EQ(first.cells(4, 66, 79), " $    500.00+ ");

    ScenarioResult r =
        run_files_and_keys({{"checking.act", file}},
                           "x{F9}{HOME}{END}{UP}{DOWN}{PGUP}{PGDN}{INS}{DEL}{LEFT}{ESC}{RIGHT}"
                           "{ENTER}{F10}{SPACE}n{ESC}1{ESC}{ESC}fs{ESC}qyn");
    ASSERT_TRUE(r.exited) << r.error_output;
    EXPECT_EQ(r.exit_status, 0) << r.ascii_screen() << "\n" << r.error_output;
}

// A change from the file Parts: a file change (Escape, File, Previous or Next)
// to a file of the series that is missing started the new-account dialogue
// and created a one-row "closed" file linked to itself, which broke the
// series. It now says so on the prompt line and stays in the open file.
TEST(AcceptanceFaults, RegressFileChangeToAMissingFileSaysSoAndStays) {
    const std::string active =
        file_with_header("checking.001", "checking.act", 1,
                         entry_text(' ', 100, "\"+\"0.0", "\"+\"499.0", OPENING_500) +
                             entry_text(' ', 101, "\"-\"0.0", "\"+\"499.0", OPENING_500));
    const std::string closed =
        file_with_header("checking.act", "checking.002", 2,
                         entry_text(' ', 99, OPENING_500, OPENING_500, OPENING_500) +
                             entry_text(' ', 100, "\"-\"1.0", "\"+\"499.0", OPENING_500));
    struct Case {
        const char* what;
        std::map<std::string, std::string> files;
        const char* to_the_change;  // keys up to the notice
        const char* missing;
        const char* first_row;  // the open file's first check number, still shown after it
    } const cases[] = {
        {"Previous from the active file",
         {{"checking.act", active}},
         "x{ESC}fpy",
         "checking.001",
         "0100"},
        {"Next from a closed file",
         {{"checking.act", active}, {"checking.001", closed}},
         "x{ESC}fpyn{ESC}fny",
         "checking.002",
         "0099"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScenarioResult told = run_files_and_keys(c.files, c.to_the_change);
        ASSERT_TRUE(told.exited) << told.error_output;
        EXPECT_EQ(told.exit_status, 97);
        EXPECT_EQ(told.ascii_row(25).substr(0, 74), std::string("  \"") + c.missing +
                                                        "\" is missing from this account.  Press "
                                                        "any key to continue.")
            << told.ascii_screen();

        // A key, then the open file's screen goes on; quit without a save.
        ScenarioResult r = run_files_and_keys(c.files, std::string(c.to_the_change) + "x");
        ASSERT_TRUE(r.exited) << r.error_output;
        EXPECT_EQ(r.exit_status, 97);
        EXPECT_EQ(r.cells(6, 6, 9), c.first_row) << r.ascii_screen();
        EXPECT_EQ(r.ascii_screen().find("is missing"), std::string::npos) << r.ascii_screen();

        r = run_files_and_keys(c.files, std::string(c.to_the_change) + "x{ESC}qyn");
        ASSERT_TRUE(r.exited) << r.error_output;
        EXPECT_EQ(r.exit_status, 0) << r.ascii_screen();
        EXPECT_EQ(r.files, c.files) << "a file was created or changed";
    }
}

}  // namespace
