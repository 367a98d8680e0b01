// The reconcile screen headless: the whole command (reading the statement,
// taking the lock, the screen) in a child, with a key script; the screen
// after the keys and the files left behind.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/headless.h"
#include "reconcile/reconcile_command.h"
#include "reconcile_screen/reconcile_screen.h"
#include "support/memory_printer.h"
#include "support/scenario.h"

namespace {

// The arguments after "talveno" of the child's command.
std::vector<std::string> command_args;
bool memory_printer = false;
rlim_t file_limit = 0;
int failing_opens = 0;

int screen_in_child(AccountSeries& series, Statement& statement) {
    reconcile_screen_loop(series, statement);
}

// What the memory printer holds, left in the directory for the test.
void keep_printed() {
    std::ofstream("printed.txt", std::ios::binary) << printer_memory();
}

void run_command() {
    // The report of a command without -i, kept in the directory.
    if (std::freopen("report.txt", "w", stdout) == nullptr) _exit(125);
    if (file_limit > 0) {
        rlimit small{file_limit, RLIM_INFINITY};
        getrlimit(RLIMIT_FSIZE, &small);
        small.rlim_cur = file_limit;
        setrlimit(RLIMIT_FSIZE, &small);
    }
    if (memory_printer) {
        printer_use_memory();
        printer_memory_fail_opens(failing_opens);
        std::atexit(keep_printed);
    }
    std::vector<char*> argv;
    for (std::string& a : command_args) argv.push_back(a.data());
    argv.push_back(nullptr);
    reconcile_screen_hook = screen_in_child;
    int status = reconcile_command(static_cast<int>(argv.size()) - 1, argv.data());
    // --mark, or a refusal before the screen: as the program would end.
    std::fflush(stdout);
    end_process(status);
}

// Opening 500.00; checks 101 and 102, a deposit, two withdrawals of 20.00
// and check 103; nothing marked but row 0. More checks of 1.00 after them
// where a test needs a longer file.
std::string account(unsigned more = 0) {
    // Dated as Alt-D dates them, so that the bank's dates can be checked.
    std::vector<FileRow> rows = {{'O', 0, '+', 500, 0, ""},
                                 {' ', 101, '-', 25, 50, "06/01 Rent"},
                                 {' ', 102, '-', 40, 0, "06/02 Gas"},
                                 {' ', 0, '+', 100, 0, "06/03 Pay"},
                                 {' ', 0, '-', 20, 0, "06/03 ATM"},
                                 {' ', 0, '-', 20, 0, "06/04 ATM 2"},
                                 {' ', 103, '-', 12, 34, "06/05 Shop"}};
    for (unsigned i = 0; i < more; ++i) rows.push_back({' ', 104 + i, '-', 1, 0, "more"});
    rows.push_back({' ', 104 + more, '+', 0, 0, ""});
    return account_file_text(rows, true);
}

// Four items the register has, and a fee it does not.
const char STATEMENT[] =
    "Date,Amount,Check,Description\n"
    "06/02/1990,-25.50,101,CHECK 101\n"
    "06/03/1990,-20.00,,ATM WITHDRAWAL\n"
    "06/04/1990,100.00,,PAYROLL\n"
    "06/05/1990,-7.25,,BANK FEE\n"
    "06/06/1990,-40.00,102,CHECK 102\n";

ScenarioResult run(const std::string& script, std::vector<std::string> args = {},
                   const std::string& account_text = account(),
                   const std::string& statement = STATEMENT) {
    Scenario s;
    s.files = {{"checking.act", account_text}, {"stmt.csv", statement}};
    s.script = script;
    s.date = "06/20/90";
    s.time = "10:00:00";
    s.program = run_command;
    if (args.empty()) args = {"reconcile", "-i", "--ending-balance", "507.25", "stmt.csv"};
    command_args = args;
    return run_scenario(s);
}

// The register's line of row `row` in an account file.
std::string file_row(const std::string& file, int row) {
    size_t at = 0;
    for (int k = 0; k < row + 2 && at != std::string::npos; ++k) at = file.find("\r\n", at) + 2;
    return file.substr(at, file.find("\r\n", at) - at);
}

TEST(ReconcileScreen, FirstScreenShowsEveryItemItsPairAndTheOutstandingRows) {
    ScenarioResult r = run("");
    EXPECT_EQ(r.exit_status, KEYS_EXHAUSTED_STATUS) << r.error_output;
    expect_screen(r, "reconcile_first_screen");
    // The first line is highlighted; the cursor's line too, nothing else.
    EXPECT_TRUE(r.highlighted(6, 2));
    EXPECT_TRUE(r.highlighted(6, 79));
    EXPECT_FALSE(r.highlighted(7, 2));
}

struct KeyCase {
    const char* name;
    const char* script;
    int row;
    int col;
    const char* shows;
};

// Row 2 holds the figures (End at 28, Bal at 48, Dif at 68); the items are
// on rows 6 to 10 in date order, then the heading and the outstanding rows.
const KeyCase KEY_CASES[] = {
    {"proposed pairs start accepted", "", 6, 2, "PX"},
    {"balance with every pair accepted", "", 2, 48, "    514.50+"},
    {"difference with every pair accepted", "", 2, 68, "      7.25-"},
    {"space un-accepts", "{SPACE}", 6, 2, "P "},
    {"un-accepting changes the balance", "{SPACE}", 2, 48, "    540.00+"},
    {"un-accepting changes the difference", "{SPACE}", 2, 68, "     32.75-"},
    {"space again accepts", "{SPACE}{SPACE}", 2, 48, "    514.50+"},
    {"hint says what space does", "{SPACE}", 25, 1, " Space: accept this pair"},
    {"hint names the other row", "{DOWN}", 25, 31, "Enter: another row (1)"},
    {"enter cycles to the other row", "{DOWN}{ENTER}", 7, 49, "checking.act row 5"},
    {"the row left goes outstanding", "{DOWN}{ENTER}", 12, 49, "checking.act row 4"},
    {"enter again cycles back", "{DOWN}{ENTER}{ENTER}", 7, 49, "checking.act row 4"},
    {"a check has no other row", "{ENTER}", 6, 49, "checking.act row 1 "},
    {"not in register", "{DOWN}{DOWN}{DOWN}", 9, 49, "not in register"},
    {"A adds a missing item", "{DOWN}{DOWN}{DOWN}a", 9, 2, "NX"},
    {"an added item says so", "{DOWN}{DOWN}{DOWN}A", 9, 49, "added at save"},
    {"the difference reaches zero", "{DOWN}{DOWN}{DOWN}a", 2, 68, "      0.00+"},
    {"space takes an added item back", "{DOWN}{DOWN}{DOWN}a{SPACE}", 9, 49, "not in register"},
    {"A on a paired item does nothing", "a", 6, 2, "PX"},
    {"space on an outstanding row does nothing", "{END}{SPACE}", 2, 48, "    514.50+"},
    {"end reaches the last outstanding row", "{END}", 25, 1, " In the register, not on"},
    {"home comes back", "{END}{HOME}", 25, 1, " Space: un-accept this pair"},
    {"escape opens the menu", "{ESC}", 25, 1,
     "Choose:  (1) Save  (2) Quit without saving  (3) Print this reconciliation"},
    {"escape again closes it", "{ESC}{ESC}", 25, 1, " Space: un-accept"},
    {"help", "?", 6, 2, "Reconcile: the statement's items"},
    {"help goes back at a key", "?x", 6, 2, "PX"},
    {"quitting after a change asks", "{SPACE}{ESC}2", 25, 31, "Are You Sure (y/n)?"},
    {"no keeps the screen", "{SPACE}{ESC}2n", 6, 2, "P "},
};

class ReconcileScreenKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(ReconcileScreenKeys, ShowTheirEffect) {
    const KeyCase& c = GetParam();
    ScenarioResult r = run(c.script);
    ASSERT_EQ(r.exit_status, KEYS_EXHAUSTED_STATUS) << r.error_output << r.ascii_screen();
    std::string want = c.shows;
    EXPECT_EQ(r.cells(c.row, c.col, c.col + static_cast<int>(want.size()) - 1), want)
        << r.ascii_screen();
    // Nothing is written before a save.
    EXPECT_EQ(r.files["checking.act"], account());
    EXPECT_EQ(r.files.count("checking.old"), 0u);
}

INSTANTIATE_TEST_SUITE_P(Table, ReconcileScreenKeys, ::testing::ValuesIn(KEY_CASES),
                         [](const ::testing::TestParamInfo<KeyCase>& param) {
                             std::string name = param.param.name;
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

TEST(ReconcileScreen, SaveWritesWhatMarkWrites) {
    ScenarioResult marked =
        run("", {"reconcile", "--mark", "--ending-balance", "507.25", "stmt.csv"});
    ASSERT_EQ(marked.exit_status, 1) << marked.error_output;
    ScenarioResult saved = run("{ESC}1");
    ASSERT_EQ(saved.exit_status, KEYS_EXHAUSTED_STATUS) << saved.error_output;
    EXPECT_EQ(saved.files["checking.act"], marked.files["checking.act"]);
    EXPECT_EQ(saved.files["checking.old"], account());
    EXPECT_EQ(saved.cells(25, 1, 46), "  Saved: 4 rows marked.  Press any key.       ");
    // Saved pairs show as marked; the figures are those of the files.
    EXPECT_EQ(saved.cells(6, 2, 3), "MO");
    EXPECT_EQ(saved.cells(2, 48, 58), "    514.50+");
}

TEST(ReconcileScreen, SaveWithAnAddedItemWritesWhatMarkAndAddWrite) {
    ScenarioResult both =
        run("", {"reconcile", "--mark", "--add", "--ending-balance", "507.25", "stmt.csv"});
    ASSERT_EQ(both.exit_status, 1) << both.error_output;
    ScenarioResult saved = run("{DOWN}{DOWN}{DOWN}a{ESC}1");
    ASSERT_EQ(saved.exit_status, KEYS_EXHAUSTED_STATUS) << saved.error_output;
    EXPECT_EQ(saved.files["checking.act"], both.files["checking.act"]);
    EXPECT_EQ(saved.files["checking.old"], account());
    EXPECT_EQ(saved.cells(25, 1, 56), "  Saved: 5 rows marked, 1 of them added.  Press any key.")
        << saved.ascii_screen();
    // The added item now pairs with its new row, marked; nothing is left to do.
    EXPECT_EQ(saved.cells(9, 2, 3), "MO");
    EXPECT_EQ(saved.cells(9, 49, 66), "checking.act row 7");
    EXPECT_EQ(saved.cells(2, 68, 78), "      0.00+");
}

TEST(ReconcileScreen, QuitAfterASaveEndsReconciled) {
    ScenarioResult r = run("{DOWN}{DOWN}{DOWN}a{ESC}1x{ESC}2");
    EXPECT_EQ(r.exit_status, 0) << r.error_output << r.ascii_screen();
    EXPECT_EQ(r.files.count("checking.old"), 1u);
}

TEST(ReconcileScreen, PairsByAmountAloneStartNotAccepted) {
    // Rows without dates: the amount is all the matcher had to go on.
    std::string undated = account_file_text({{'O', 0, '+', 500, 0, ""},
                                             {' ', 101, '-', 25, 50, "Rent"},
                                             {' ', 102, '-', 40, 0, "Gas"},
                                             {' ', 0, '+', 100, 0, "Pay"},
                                             {' ', 0, '-', 20, 0, "ATM"},
                                             {' ', 103, '+', 0, 0, ""}},
                                            true);
    ScenarioResult r = run("", {}, undated);
    ASSERT_EQ(r.exit_status, KEYS_EXHAUSTED_STATUS) << r.error_output;
    EXPECT_EQ(r.cells(6, 2, 3), "PX");  // check 101: by its number
    EXPECT_EQ(r.cells(7, 2, 3), "P ");  // 20.00-: by the amount only
    EXPECT_EQ(r.cells(8, 2, 3), "P ");
    EXPECT_EQ(r.cells(10, 2, 3), "PX");
    EXPECT_EQ(r.cells(2, 48, 58), "    434.50+");
}

TEST(ReconcileScreen, PendingItemsShowInDateOrderAndTakeNoKey) {
    std::string with_status =
        "Date,Amount,Check,Description,Status\n"
        "06/02/1990,-25.50,101,CHECK 101,Posted\n"
        "06/07/1990,-15.00,,COFFEE,Pending\n"
        "06/06/1990,-40.00,102,CHECK 102,Posted\n";
    ScenarioResult r =
        run("{DOWN}{DOWN}{SPACE}a{ENTER}", {"reconcile", "-i", "stmt.csv"}, account(), with_status);
    ASSERT_EQ(r.exit_status, KEYS_EXHAUSTED_STATUS) << r.error_output << r.ascii_screen();
    EXPECT_EQ(r.cells(6, 49, 66), "checking.act row 1");
    EXPECT_EQ(r.cells(7, 49, 66), "checking.act row 2");
    EXPECT_EQ(r.cells(8, 2, 3), "W ");
    EXPECT_EQ(r.cells(8, 5, 12), "06/07/90");
    EXPECT_EQ(r.cells(8, 49, 55), "pending");
    EXPECT_EQ(r.cells(25, 1, 20), " Pending at the bank");
    // No ending balance: the figures say so; Bal is what is accepted.
    EXPECT_EQ(r.cells(2, 28, 38), "  not given");
    EXPECT_EQ(r.cells(2, 68, 78), "    unknown");
    EXPECT_EQ(r.cells(2, 48, 58), "    434.50+");
}

TEST(ReconcileScreen, TheBanksTextReachesTheScreenAsGlyphsNeverAsControls) {
    std::string hostile =
        "Date,Amount,Check,Description\n"
        "06/02/1990,-25.50,101,\"\x1b]2;X\x07"
        "Caf\xc3\xa9\"\n";
    ScenarioResult r = run("", {"reconcile", "-i", "stmt.csv"}, account(), hostile);
    ASSERT_EQ(r.exit_status, KEYS_EXHAUSTED_STATUS) << r.error_output;
    // ESC and BEL as '?', the e-acute as its code page 437 byte.
    EXPECT_EQ(r.row(6).substr(33, 13), std::string("?]2;X?Caf\x82      ", 13));
    for (char c : r.screen) EXPECT_FALSE(c == '\x1b' || c == '\x07');
}

// Thirty deposits the register does not have, one a day: with the heading
// and the six outstanding rows, 37 lines for the 18 of the page.
std::string long_statement() {
    std::string text = "Date,Amount,Check,Description\n";
    for (int d = 1; d <= 30; ++d) {
        char line[64];
        std::snprintf(line, sizeof line, "06/%02d/1990,1.%02d,,ITEM %02d\n", d, d, d);
        text += line;
    }
    return text;
}

TEST(ReconcileScreen, MovesScrollAndPageThroughALongList) {
    struct Case {
        const char* script;
        int highlighted_row;  // the screen row of the highlight
        int row;              // a row and what its description reads
        const char* item;
    } cases[] = {
        {"", 6, 6, "ITEM 01"},
        {"{DOWN}", 7, 7, "ITEM 02"},
        // The 19th line scrolls the page up by one.
        {"{DOWN}{DOWN}{DOWN}{DOWN}{DOWN}{DOWN}{DOWN}{DOWN}{DOWN}{DOWN}{DOWN}{DOWN}{DOWN}{DOWN}"
         "{DOWN}{DOWN}{DOWN}{DOWN}",
         23, 6, "ITEM 02"},
        {"{PGDN}", 6, 6, "ITEM 19"},
        {"{DOWN}{DOWN}{PGDN}", 8, 6, "ITEM 19"},
        {"{PGDN}{PGUP}", 6, 6, "ITEM 01"},
        {"{PGDN}{PGDN}", 23, 23, "06/05 Shop"},
        {"{END}", 23, 6, "ITEM 20"},
        {"{END}{HOME}", 6, 6, "ITEM 01"},
        {"{UP}", 6, 6, "ITEM 01"},
        {"{END}{DOWN}", 23, 23, "06/05 Shop"},
    };
    for (const Case& c : cases) {
        ScenarioResult r =
            run(c.script, {"reconcile", "-i", "stmt.csv"}, account(), long_statement());
        ASSERT_EQ(r.exit_status, KEYS_EXHAUSTED_STATUS) << c.script << r.error_output;
        std::string want = c.item;
        EXPECT_EQ(r.cells(c.row, 34, 33 + static_cast<int>(want.size())), want) << c.script << "\n"
                                                                                << r.ascii_screen();
        for (int line = 6; line <= 23; ++line)
            EXPECT_EQ(r.highlighted(line, 5), line == c.highlighted_row)
                << c.script << " line " << line << "\n"
                << r.ascii_screen();
    }
}

TEST(ReconcileScreen, SaveMarksTheRowEnterChose) {
    ScenarioResult r = run("{DOWN}{ENTER}{ESC}1");
    ASSERT_EQ(r.exit_status, KEYS_EXHAUSTED_STATUS) << r.error_output;
    const std::string& file = r.files["checking.act"];
    EXPECT_EQ(file_row(file, 4).substr(0, 3), "\" \"") << file;
    EXPECT_EQ(file_row(file, 5).substr(0, 3), "\"O\"") << file;
    EXPECT_EQ(file_row(file, 1).substr(0, 3), "\"O\"") << file;
}

TEST(ReconcileScreen, UnacceptedPairsAreNotSaved) {
    ScenarioResult r = run("{SPACE}{ESC}1");
    ASSERT_EQ(r.exit_status, KEYS_EXHAUSTED_STATUS) << r.error_output;
    const std::string& file = r.files["checking.act"];
    EXPECT_EQ(file_row(file, 1).substr(0, 3), "\" \"") << file;
    EXPECT_EQ(file_row(file, 2).substr(0, 3), "\"O\"") << file;
}

TEST(ReconcileScreen, QuitWritesNothing) {
    struct Case {
        const char* script;
    } cases[] = {{"{ESC}2"}, {"{ESC}q"}, {"{SPACE}{DOWN}{ENTER}{ESC}2y"}};
    for (const Case& c : cases) {
        ScenarioResult r = run(c.script);
        // The status the report gives of the files as they are: differences remain.
        EXPECT_EQ(r.exit_status, 1) << c.script << r.error_output;
        EXPECT_EQ(r.files["checking.act"], account()) << c.script;
        EXPECT_EQ(r.files.count("checking.old"), 0u) << c.script;
        EXPECT_EQ(r.ascii_screen().find_first_not_of(" \n"), std::string::npos) << c.script;
    }
}

TEST(ReconcileScreen, RefusedSaveKeepsTheScreenAndSaysWhy) {
    // A file size limit just above the account file (and the screen dump):
    // the marked file, longer by its balances, cannot be written: a full disk.
    std::string big = account(120);
    ASSERT_GT(big.size(), 6200u);
    file_limit = big.size() + 40;
    ScenarioResult r = run("{ESC}1", {}, big);
    file_limit = 0;
    ASSERT_EQ(r.exit_status, KEYS_EXHAUSTED_STATUS) << r.error_output;
    EXPECT_EQ(r.files["checking.act"], big);
    EXPECT_EQ(r.files.count("checking.old"), 0u);
    EXPECT_EQ(r.cells(25, 1, 49), "  Not saved: nothing was marked: checking.act cou")
        << r.ascii_screen();
    EXPECT_EQ(r.cells(6, 2, 3), "PX");
    EXPECT_EQ(r.cells(2, 48, 58), "    514.50+");
}

TEST(ReconcileScreen, PrintSendsTheReconciliationThroughThePrinter) {
    memory_printer = true;
    failing_opens = 0;
    ScenarioResult r = run("{SPACE}{ESC}3gx");
    memory_printer = false;
    ASSERT_EQ(r.exit_status, KEYS_EXHAUSTED_STATUS) << r.error_output << r.ascii_screen();
    const std::string& printed = r.files["printed.txt"];
    EXPECT_EQ(printed.substr(0, 6), "\n\n\n\n\n\n");
    EXPECT_NE(printed.find("Statement: stmt.csv (CSV), 5 items"), std::string::npos) << printed;
    // The pair taken back is not among those to be marked.
    EXPECT_NE(printed.find("Matched, not yet marked (--mark marks these): 3"), std::string::npos)
        << printed;
    EXPECT_NE(printed.find("Register balance after marking:          540.00+"), std::string::npos)
        << printed;
    EXPECT_EQ(r.files["checking.act"], account());
}

TEST(ReconcileScreen, PrintedAsProposedIsTheReport) {
    ScenarioResult report = run("", {"reconcile", "--ending-balance", "507.25", "stmt.csv"});
    ASSERT_EQ(report.exit_status, 1) << report.error_output;
    ASSERT_NE(report.files["report.txt"].find("As the bank reconciles it:"), std::string::npos);
    memory_printer = true;
    ScenarioResult r = run("{ESC}3gx");
    memory_printer = false;
    ASSERT_EQ(r.exit_status, KEYS_EXHAUSTED_STATUS) << r.error_output;
    // After the printer test's six line ends, the report as the command prints it.
    EXPECT_EQ(r.files["printed.txt"], "\n\n\n\n\n\n" + report.files["report.txt"]);
}

TEST(ReconcileScreen, PrintAsksAgainWhenThePrinterDoesNotAnswer) {
    memory_printer = true;
    failing_opens = 1;
    ScenarioResult r = run("{ESC}3g");
    ASSERT_EQ(r.exit_status, KEYS_EXHAUSTED_STATUS);
    EXPECT_EQ(r.cells(25, 1, 31), "Your printer is not responding.");
    EXPECT_EQ(r.files["printed.txt"], "");
    // Escape gives up: nothing printed, the screen back.
    r = run("{ESC}3g{ESC}");
    memory_printer = false;
    failing_opens = 0;
    EXPECT_EQ(r.files["printed.txt"], "");
    EXPECT_EQ(r.cells(25, 1, 27), " Space: un-accept this pair") << r.ascii_screen();
}

TEST(ReconcileScreen, PrintCancelledPrintsNothing) {
    memory_printer = true;
    ScenarioResult r = run("{ESC}3{ESC}");
    memory_printer = false;
    EXPECT_EQ(r.files["printed.txt"], "");
    EXPECT_EQ(r.cells(25, 1, 27), " Space: un-accept this pair");
}

}  // namespace
