// The working register driven headless through the whole program: keys
// in, the final screen and the files out.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/scenario.h"
#include "support/test_support.h"

namespace {

// Every script starts with a key for the title box.
const std::string TITLE_KEY = "x";

// Opening balance 500.00 (matched), nothing typed yet, next check 101.
std::string fresh_account() {
    return account_file_text({{'O', 0, '+', 500, 0}, {' ', 101, '+', 0, 0}}, true);
}

// Opening 1000.00 matched; check 101 for 10.00; a deposit of 50.00; checks
// 102 (20.00) and 103 (30.00); the new-entry row numbered 104.
std::string small_account() {
    return account_file_text({{'O', 0, '+', 1000, 0},
                              {' ', 101, '-', 10, 0},
                              {' ', 0, '+', 50, 0},
                              {' ', 102, '-', 20, 0},
                              {' ', 103, '-', 30, 0},
                              {' ', 104, '+', 0, 0}},
                             true);
}

ScenarioResult run_keys(const std::map<std::string, std::string>& files,
                        const std::string& script) {
    Scenario s;
    s.files = files;
    s.script = TITLE_KEY + script;
    return run_scenario(s);
}

ScenarioResult run_keys(const std::string& active_file, const std::string& script) {
    return run_keys(std::map<std::string, std::string>{{"checking.act", active_file}}, script);
}

bool row_highlighted(const ScenarioResult& r, int line) {
    for (int col = 2; col <= 79; ++col)
        if (!r.highlighted(line, col)) return false;
    return true;
}

bool row_normal(const ScenarioResult& r, int line) {
    for (int col = 2; col <= 79; ++col)
        if (r.attr(line, col) != 0x07) return false;
    return true;
}

std::string entry_line(const std::string& file, int slot) {
    size_t at = 0;
    for (int i = 0; i < slot + 2; ++i) at = file.find("\r\n", at) + 2;
    return file.substr(at, file.find("\r\n", at) - at);
}

}  // namespace

TEST(WorkingRegister, RoadOfOneEntry) {
    ScenarioResult r = run_keys(fresh_account(), "125.50{ENTER}");
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.exit_status, 97);  // keys ran out in the editor of the next row
    expect_screen(r, "one_entry");
    EXPECT_TRUE(row_normal(r, 7));
    EXPECT_TRUE(row_highlighted(r, 8));

    // Quit through the Escape menu and save: the file holds the check.
    ScenarioResult saved = run_keys(fresh_account(), "125.50{ENTER}{ESC}4yy");
    ASSERT_TRUE(saved.exited);
    EXPECT_EQ(saved.exit_status, 0);
    const std::string& file = saved.files["checking.act"];
    EXPECT_EQ(file.substr(file.find("\r\n") + 2, 4), "   2");
    EXPECT_EQ(entry_line(file, 1),
              "\" \"101  \"-\"125.50  \"+\"374.50  \"+\"500.0  \"                   \" ");
    EXPECT_EQ(entry_line(file, 2),
              "\" \"102  \"+\"0.0  \"+\"374.50  \"+\"500.0  \"                   \" ");
    EXPECT_EQ(saved.files["checking.old"], fresh_account());
    // quit clears the screen before the end
    EXPECT_EQ(saved.ascii_screen(), std::string(80, ' ') + ([] {
                                        std::string s;
                                        for (int i = 0; i < 24; ++i)
                                            s += "\n" + std::string(80, ' ');
                                        return s;
                                    })());
}

TEST(WorkingRegister, QuitWithoutSavingLeavesTheFileAsItWas) {
    ScenarioResult r = run_keys(fresh_account(), "125.50{ENTER}{ESC}4yn");
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.files.size(), 1u);
    EXPECT_EQ(r.files["checking.act"], fresh_account());
}

// What one typed amount looks like once the row is finished.
TEST(WorkingRegister, CentsAndSignRules) {
    struct Case {
        const char* keys;
        const char* amount;  // columns 26 to 36 of the finished row
        const char* number;  // columns 6 to 9 of the finished row
        const char* next_number;
    } cases[] = {
        {"25.5{ENTER}", "     25.50-", "0101", "0102"},
        {"25.05{ENTER}", "     25.05-", "0101", "0102"},
        {"12345678{ENTER}", "2345678.00-", "0101", "0102"},
        {"12345678{BS}{ENTER}", " 234567.00-", "0101", "0102"},
        {"7.50{BS}{ENTER}", "      7.05-", "0101", "0102"},
        {"78.{BS}{BS}9{ENTER}", "     79.00-", "0101", "0102"},
        {"99.99{CTRLBS}5{ENTER}", "      5.00-", "0101", "0102"},
        {"40+", "     40.00+", "    ", "0101"},
        {"40=", "     40.00+", "    ", "0101"},
        {"40-", "     40.00-", "    ", "0101"},
        {"40*", "     40.00-", "    ", "0101"},
    };
    for (const Case& c : cases) {
        ScenarioResult r = run_keys(fresh_account(), c.keys);
        ASSERT_TRUE(r.exited) << c.keys;
        EXPECT_EQ(r.cells(7, 26, 36), c.amount) << c.keys;
        EXPECT_EQ(r.cells(7, 6, 9), c.number) << c.keys;
        EXPECT_EQ(r.cells(8, 6, 9), c.next_number) << c.keys;
        EXPECT_TRUE(row_highlighted(r, 8)) << c.keys;
        EXPECT_EQ(r.cells(4, 28, 38), c.amount) << c.keys;  // Amt: the last transaction
    }
}

TEST(WorkingRegister, EnteringRowsScrollsAndKeepsConfirmationOff) {
    // 17 entries fill the page; the 18th scrolls it by one line.
    std::string script;
    for (int i = 1; i <= 18; ++i) script += std::to_string(i) + "{ENTER}";
    ScenarioResult r = run_keys(fresh_account(), script);
    ASSERT_TRUE(r.exited);
    expect_screen(r, "eighteen_checks");
    EXPECT_TRUE(row_highlighted(r, 23));
    EXPECT_TRUE(row_normal(r, 22));
    EXPECT_EQ(r.files.size(), 1u);  // nothing saved yet
}

TEST(WorkingRegister, MarkingAndUnmarkingRefreshTheBalancesBelow) {
    // Up three rows to check 101, mark it, move on.
    ScenarioResult r = run_keys(small_account(), "{UP}{UP}{UP}{UP}{SPACE}{DOWN}");
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.cells(7, 17, 17), "X");
    for (int line = 7; line <= 11; ++line) EXPECT_EQ(r.cells(line, 66, 76), "    990.00+") << line;
    EXPECT_EQ(r.cells(6, 66, 76), "   1000.00+");
    EXPECT_EQ(r.cells(4, 68, 78), "    990.00+");
    EXPECT_TRUE(row_highlighted(r, 8));
    EXPECT_EQ(r.cells(2, 75, 78), "  ON");

    // Unmarking puts them back; a second space before moving changes nothing.
    for (const char* script : {"{UP}{UP}{UP}{UP}{SPACE}{DOWN}{UP}{SPACE}{DOWN}",
                               "{UP}{UP}{UP}{UP}{SPACE}{SPACE}{DOWN}"}) {
        ScenarioResult u = run_keys(small_account(), script);
        EXPECT_EQ(u.cells(7, 17, 17), " ") << script;
        for (int line = 7; line <= 11; ++line)
            EXPECT_EQ(u.cells(line, 66, 76), "   1000.00+") << script;
    }
}

TEST(WorkingRegister, UnmarkingAVerifiedRowAsksFirst) {
    // Home to the opening row ('O'); the space asks; keys run out there.
    ScenarioResult asking = run_keys(small_account(), "{HOME}{SPACE}");
    EXPECT_EQ(asking.cells(25, 1, 74),
              "      Warning!  This was previously marked verified.  Are You Sure (y/n)? ");
    ScenarioResult r = run_keys(small_account(), "{HOME}{SPACE}y{DOWN}");
    EXPECT_EQ(r.cells(6, 17, 17), " ");
    EXPECT_EQ(r.cells(6, 66, 76), "      0.00+");
    EXPECT_EQ(r.cells(11, 66, 76), "      0.00+");
    EXPECT_EQ(r.cells(25, 1, 80), std::string(80, ' '));
}

TEST(WorkingRegister, ChangingAnExistingRowRenumbersTheChecksBelow) {
    // Up to the deposit (slot 2), clear it, 20 as a check; confirmation is
    // on away from the new-entry row.
    ScenarioResult r = run_keys(small_account(), "{UP}{UP}{UP}{CTRLBS}20{ENTER}y");
    ASSERT_TRUE(r.exited);
    expect_screen(r, "deposit_becomes_check");
    EXPECT_TRUE(row_highlighted(r, 9));  // moved on to slot 3
    EXPECT_TRUE(row_normal(r, 8));

    // The other way: check 101 becomes a cash withdrawal.
    ScenarioResult w = run_keys(small_account(), "{UP}{UP}{UP}{UP}{CTRLBS}10-y");
    EXPECT_EQ(w.cells(7, 6, 9), "    ");
    EXPECT_EQ(w.cells(9, 6, 9), "0101");
    EXPECT_EQ(w.cells(10, 6, 9), "0102");
    EXPECT_EQ(w.cells(11, 6, 9), "0103");
    EXPECT_EQ(w.cells(11, 46, 56), "    990.00+");

    // 'n' to the question: the stored sign is back and the row stays.
    ScenarioResult n = run_keys(small_account(), "{UP}{UP}{UP}{CTRLBS}20{ENTER}n");
    EXPECT_EQ(n.cells(8, 26, 36), "     20.00+");
    EXPECT_TRUE(row_highlighted(n, 8));
    EXPECT_EQ(n.cells(9, 6, 9), "0102");
}

TEST(WorkingRegister, FirstViewOfALongActiveFile) {
    std::vector<FileRow> rows{{'O', 0, '+', 5000, 0}};
    for (int i = 1; i <= 40; ++i) rows.push_back({' ', static_cast<unsigned>(100 + i), '-', 1, 0});
    rows.push_back({' ', 141, '+', 0, 0});
    ScenarioResult r = run_keys(account_file_text(rows, true), "");
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.cells(6, 6, 9), "0124");  // top_index 24
    EXPECT_EQ(r.cells(23, 6, 9), "0141");
    EXPECT_TRUE(row_highlighted(r, 23));
    EXPECT_EQ(r.cells(2, 75, 78), " OFF");
    EXPECT_EQ(r.cells(4, 28, 38), "      1.00-");
    EXPECT_EQ(r.cells(4, 48, 58), "   4960.00+");
}

TEST(WorkingRegister, FirstViewOfAFullClosedFile) {
    std::vector<FileRow> rows{{' ', 0, '+', 0, 0}};
    for (int i = 1; i < 500; ++i)
        rows.push_back({i % 2 ? 'O' : ' ', static_cast<unsigned>(i), '-', 2, 5});
    std::map<std::string, std::string> files{
        {"checking.001", account_file_text(rows, false)},
        {"checking.act", account_file_text({{' ', 499, '-', 1024, 95}, {' ', 500, '+', 0, 0}}, true,
                                           "checking.001")}};
    // Escape, File, Previous file, yes; no to the save question.
    ScenarioResult r = run_keys(files, "{ESC}31yn");
    ASSERT_TRUE(r.exited);
    expect_screen(r, "full_closed_file");
    EXPECT_TRUE(row_highlighted(r, 23));
    EXPECT_EQ(r.files, files);
}

TEST(WorkingRegister, SaveFromTheMenuReloadsAndShowsTheSavedMarks) {
    Scenario s;
    s.files["checking.act"] = small_account();
    s.script = TITLE_KEY + "{UP}{SPACE}{DOWN}{ESC}33y";
    s.date = "06/16/90";
    s.time = "09:05:07";
    ScenarioResult r = run_scenario(s);
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.exit_status, 97);
    EXPECT_EQ(r.cells(2, 9, 22), "06/16/90 09:05");
    EXPECT_EQ(r.cells(10, 17, 17), "O");  // was 'X'
    EXPECT_EQ(r.cells(6, 17, 17), "O");
    EXPECT_TRUE(row_highlighted(r, 11));
    EXPECT_EQ(r.cells(2, 75, 78), " OFF");
    EXPECT_NE(r.files["checking.act"].find("\"O\"103"), std::string::npos);
    EXPECT_EQ(r.files["checking.old"], small_account());
}

// Finishing the last row of a closed file keeps the highlight on it: there
// is no row of that file after it to move to.
TEST(WorkingRegister, FinishingTheLastRowOfAClosedFileKeepsTheHighlight) {
    std::map<std::string, std::string> files{
        {"checking.001", account_file_text({{' ', 0, '+', 100, 0}, {' ', 7, '-', 5, 0}}, false,
                                           "checking.act", "checking.act")},
        {"checking.act",
         account_file_text({{' ', 7, '+', 95, 0}, {' ', 8, '+', 0, 0}}, true, "checking.001")}};
    ScenarioResult r = run_keys(files, "{ESC}31yn{CTRLBS}6{ENTER}y");
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.cells(7, 26, 36), "      6.00-");
    EXPECT_TRUE(row_highlighted(r, 7));
    EXPECT_TRUE(row_normal(r, 8) && r.cells(8, 6, 9) == "    ");
    EXPECT_EQ(r.cells(4, 48, 58), "     94.00+");
}

TEST(WorkingRegister, HelpRedrawsThePageAndTheSameRow) {
    ScenarioResult r = run_keys(small_account(), "{UP}?z");
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.cells(10, 6, 9), "0103");
    EXPECT_TRUE(row_highlighted(r, 10));
    EXPECT_EQ(r.cells(11, 6, 9), "0104");
}

TEST(WorkingRegister, SavingAClosedFileShowsItAgainAsAClosedFile) {
    std::map<std::string, std::string> files{
        {"checking.001",
         account_file_text({{' ', 0, '+', 100, 0}, {' ', 7, '-', 5, 0}, {' ', 8, '-', 6, 0}}, false,
                           "checking.act", "checking.act")},
        {"checking.act",
         account_file_text({{' ', 8, '+', 89, 0}, {' ', 9, '+', 0, 0}}, true, "checking.001")}};
    // Previous file, mark the check 7 row, save, then ask to quit.
    ScenarioResult r = run_keys(files, "{ESC}31yn{UP}{SPACE}{DOWN}{ESC}33y{ESC}4y");
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.exit_status, 97);
    EXPECT_EQ(r.cells(7, 17, 17), "O");
    EXPECT_EQ(r.cells(7, 6, 9), "0007");
    EXPECT_EQ(r.cells(2, 75, 78), "  ON");
    EXPECT_EQ(r.cells(4, 68, 78), "      5.00-");
    EXPECT_EQ(r.cells(25, 1, 70),
              "        Do you wish to update the current and subsequent files? (Y/N) ");
    EXPECT_NE(r.files["checking.001"].find("\"O\"7  "), std::string::npos);
    EXPECT_NE(r.files["checking.act"], files["checking.act"]);  // brought up to date
}

TEST(WorkingRegister, ConfirmationIsOffExactlyOnTheNewEntryRow) {
    struct Case {
        const char* script;
        const char* f10;
        int highlighted_line;
    } cases[] = {
        {"{F10}", " OFF", 11},  // no lasting effect on the new-entry row
        {"{UP}", "  ON", 10},
        {"{UP}{DOWN}", " OFF", 11},
        {"{UP}{F10}", " OFF", 10},            // F10 away from it does count
        {"{UP}{F10}{DOWN}{UP}", "  ON", 10},  // leaving the new-entry row sets it again
        // Finishing the row above moves onto the new-entry row: OFF again.
        {"{UP}{CTRLBS}30{ENTER}y", " OFF", 11},
    };
    for (const Case& c : cases) {
        ScenarioResult r = run_keys(small_account(), c.script);
        ASSERT_TRUE(r.exited) << c.script;
        EXPECT_EQ(r.cells(2, 75, 78), c.f10) << c.script;
        EXPECT_TRUE(row_highlighted(r, c.highlighted_line)) << c.script;
    }
}

// Row 0 by the file: the opening balance of the first file can be changed,
// the carry-over row of a later file cannot (digits, '.', Enter and the
// space bar do nothing there; the keys run out in its viewer).
TEST(WorkingRegister, RowZeroIsEditableOnlyInTheFirstFile) {
    ScenarioResult first = run_keys(small_account(), "{HOME}{CTRLBS}600+y");
    ASSERT_TRUE(first.exited);
    EXPECT_EQ(first.cells(6, 26, 36), "    600.00+");
    EXPECT_EQ(first.cells(6, 46, 56), "    600.00+");
    EXPECT_EQ(first.cells(10, 46, 56), "    590.00+");  // the totals below follow
    EXPECT_TRUE(row_highlighted(first, 7));

    std::string later = account_file_text(
        {{' ', 7, '+', 95, 0}, {' ', 8, '-', 5, 0}, {' ', 9, '+', 0, 0}}, true, "checking.001");
    ScenarioResult r = run_keys(later, "{HOME}{CTRLBS}5.25{SPACE}{ENTER}+y");
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.exit_status, 97);
    EXPECT_EQ(r.cells(6, 6, 9), "0007");
    EXPECT_EQ(r.cells(6, 17, 17), " ");
    EXPECT_EQ(r.cells(6, 26, 36), "      0.00+");
    EXPECT_EQ(r.cells(6, 46, 56), "     95.00+");
    EXPECT_TRUE(row_highlighted(r, 6));
    EXPECT_EQ(r.files["checking.act"], later);
}
