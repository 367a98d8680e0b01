// The first run: the initiation screens, the new account file, the cancels.
#include "app/new_account.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <string>
#include <vector>

#include "console/clock.h"
#include "console/console.h"
#include "console/headless.h"
#include "register/register.h"
#include "support/scenario.h"
#include "support/test_support.h"

namespace {

constexpr int ENTER = 13;
constexpr int ESC = 27;

// Expected screens are written with stand-ins for the box bytes.
std::string boxes(const std::string& s) {
    std::string out;
    for (char c : s) {
        // clang-format off
        switch (c) {
            case '{': out += BOX_DTL; break;
            case '}': out += BOX_DTR; break;
            case '<': out += BOX_DBL; break;
            case '>': out += BOX_DBR; break;
            case '=': out += BOX_DH; break;
            case '|': out += BOX_DV; break;
            case '#': out += BOX_DT_RIGHT; break;
            case '@': out += BOX_DT_LEFT; break;
            case '^': out += BOX_DT_DOWN; break;
            case '~': out += BOX_DT_UP; break;
            default: out += c;
        }
        // clang-format on
    }
    return out;
}

// Applied to the actual rows only, so the expected tables must not have blanks at the end of a
// row.
std::string trimmed(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// clang-format off
const std::vector<std::string> INITIATION_SCREEN = {
    "                {===========================================}",
    "================@  Marvolentique Check Balancer Initiation  #=================",
    "                <===========================================>",
    "",
    "",
    "        {==========================================================}",
    "        |   Today's Date: 06/15/90    The current time: 14:30:00   |",
    "        #==========================================================@",
    "        | These are the computer's system date and time.  If these |",
    "        | are incorrect, you should reset your computer's clock.   |",
    "        | This will be the date & time of the last balance check.  |",
    "        <==========================================================>",
    "",
    "       {============================================================}",
    "       |      Please enter the starting check number:               |",
    "       #============================================================@",
    "       | WARNING! Maximum six digits may be used for check numbers. |",
    "       <============================================================>",
    "",
    "                     {===================================}",
    "                     | Please enter the initial balance. |",
    "                     #=================^=================@",
    "                     |  Verified: [ ]  |  $ 1234567.89+  |",
    "                     <=================~=================>",
    "",
};
// clang-format on

// clang-format off
const std::vector<std::string> THANK_YOU_SCREEN = {
    "", "", "", "", "", "", "",
    "                            {======================}",
    "============================@      Thank You!      #============================",
    "                            <======================>",
    "", "", "", "", "", "", "", "", "", "", "", "", "", "", "",
};
// clang-format on

void expect_screen(const std::vector<std::string>& rows, const std::vector<std::string>& expected) {
    // Guards the indexing below against a short dump. It leaves only this helper, not the calling
    // test, and the expected table must have 25 entries of its own.
    ASSERT_EQ(rows.size(), 25u);
    for (size_t r = 0; r < 25; ++r) {
        EXPECT_EQ(trimmed(rows[r]), boxes(expected[r])) << "row " << r + 1;
    }
}

std::vector<std::string> grid_rows() {
    std::vector<std::string> rows;
    for (int r = 1; r <= 25; ++r) rows.push_back(headless_row(r));
    return rows;
}

// The first 25 lines of a screen dump written by end_process.
std::vector<std::string> dumped_rows(const std::string& path) {
    std::string text = read_file(path);
    std::vector<std::string> rows;
    size_t start = 0;
    // A file without a final newline still yields its last line: end becomes the text size, and
    // start then passes it and stops the loop. An empty dump gives one empty row, which
    // expect_screen refuses by its count.
    while (rows.size() < 25 && start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        rows.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return rows;
}

// Lists everything in the current directory, temporary files included, so a leftover under
// whatever name is noticed. The order of the names is unspecified; the tests look only at how many
// there are.
std::vector<std::string> files_here() {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(".")) {
        names.push_back(e.path().filename().string());
    }
    return names;
}

// A first run as start_file_visit leaves it: an empty Register, confirmation on.
class NewAccount : public ::testing::Test {
  protected:
    // The dir member is constructed before this runs, so the temporary directory exists by now.
    // The clock is fixed because the date and time appear both on the initiation screen and in the
    // header of the file.
    void SetUp() override {
        console_start_headless();
        headless_reset();
        clock_fix("06/15/90", "14:30:00");
        fresh_register(true);
    }
    void TearDown() override { clock_fix("", ""); }
    TempDir dir;
};

TEST_F(NewAccount, WorkedExampleWritesTheTwoRowsAndKeepsThemInTheRegister) {
    // The keys in order: the number 101, ENTER, 'y' to confirm it, the amount 500 with '+' to mark
    // it a deposit, and 'y' to confirm that.
    headless_type("101");
    headless_push_keys({ENTER});
    headless_type("y500+y");
    create_new_account("checking.act");

    EXPECT_EQ(read_file("checking.act"), fixture("new_account_worked_example.act"));
    EXPECT_EQ(headless_keys_left(), 0);
    EXPECT_EQ(reg.entry_count, 1);
    EXPECT_EQ(last_row(), 1);
    EXPECT_STREQ(reg.prev_file, "checking.act");
    EXPECT_STREQ(reg.next_file, "checking.act");
    EXPECT_EQ(reg.slots[0].number, 0);
    EXPECT_EQ(reg.slots[1].number, 101);
    // The second row is the one waiting for check 101: it already carries the running total of
    // 500.00 while its own amount is still zero.
    EXPECT_TRUE(money_equal(reg.slots[1].total, make_money('+', 500, 0)));
    EXPECT_TRUE(money_equal(reg.slots[1].amount, make_money('+', 0, 0)));
    EXPECT_EQ(files_here().size(), 1u);  // no temporary file left beside it
}

// One way of answering the balance box and the two file lines it must produce. A leading space in
// keys ticks the verified box; '+', '-' or ENTER ends the amount, ENTER counting as a withdrawal;
// 'n' refuses the amount and leaves it in the field to be ended again.
struct OpeningCase {
    const char* name;
    const char* keys;  // after the starting number 250 and its 'y'
    const char* slot0;
    const char* slot1;
};

// Slot lines of the new file for the ways the opening balance can be given.
const OpeningCase OPENING_CASES[] = {
    {"verified_deposit", " 1200.5+y", "\"X\"0  \"+\"1200.50  \"+\"1200.50  \"+\"1200.50  ",
     "\" \"250  \"+\"0.0  \"+\"1200.50  \"+\"1200.50  "},
    {"overdrawn_as_check", "75.05\ry", "\" \"0  \"-\"75.5  \"-\"75.5  \"+\"0.0  ",
     "\" \"250  \"+\"0.0  \"-\"75.5  \"+\"0.0  "},
    {"verified_withdrawal_cents_only", " .07-y", "\"X\"0  \"-\"0.7  \"-\"0.7  \"-\"0.7  ",
     "\" \"250  \"+\"0.0  \"-\"0.7  \"-\"0.7  "},
    {"refused_then_deposit", "9+n+y", "\" \"0  \"+\"9.0  \"+\"9.0  \"+\"0.0  ",
     "\" \"250  \"+\"0.0  \"+\"9.0  \"+\"0.0  "},
};

TEST_F(NewAccount, OpeningBalanceKindsAndTheVerifiedBox) {
    // Both slot lines end in this same blank field, so the table leaves it out.
    const std::string blanks = "\"                   \" \r\n";
    for (const OpeningCase& c : OPENING_CASES) {
        SCOPED_TRACE(c.name);
        // A file left by the previous case would make the next creation end with status 12.
        // Removing a file that is not there, as in the first case, is no error.
        std::filesystem::remove("checking.act");
        headless_reset();
        // The register is shared by the whole process and still holds the rows of the previous
        // case.
        clear_register();
        reset_register_for_load();
        headless_type("250");
        headless_push_keys({ENTER});
        headless_type("y");
        headless_type(c.keys);
        create_new_account("checking.act");
        // Cents are written without a leading zero, so 75.05 appears as 75.5 and 0.07 as 0.7,
        // while 1200.5 typed becomes 1200.50. The last amount on a line repeats the total when the
        // balance was verified and is +0.0 otherwise.
        std::string expected =
            "2.00  checking.act  checking.act \r\n   1   06/15/90   14:30:00\r\n" +
            std::string(c.slot0) + blanks + c.slot1 + blanks;
        EXPECT_EQ(read_file("checking.act"), expected);
        EXPECT_EQ(headless_keys_left(), 0);
    }
}

TEST_F(NewAccount, ScreensAreLaidOutToTheColumn) {
    // Eight characters and the terminating null; the screen function fills both buffers.
    char date[9] = "";
    char time[9] = "";
    show_initiation_screen(date, time);
    EXPECT_STREQ(date, "06/15/90");
    EXPECT_STREQ(time, "14:30:00");
    show_starting_number_box();
    // Each box leaves the cursor in its input field, so the position has to be read before the
    // next box is drawn.
    TextPosition field = get_text_position();
    EXPECT_EQ(field.row, 15);
    EXPECT_EQ(field.col, 59);
    show_opening_balance_box();
    expect_screen(grid_rows(), INITIATION_SCREEN);

    TextPosition p = get_text_position();
    EXPECT_EQ(p.row, 23);
    // Column 51 is the units digit of the dollars, the '7' in the sample 1234567.89+.
    EXPECT_EQ(p.col, 51);
    EXPECT_EQ(cell_attr(23, 36), 0x70);  // the check box, black on light grey
    // Columns 35 and 37 are the brackets on either side of the check box, 45 and 51 the first and
    // last dollar digits.
    for (int col : {35, 37, 45, 51}) EXPECT_EQ(cell_attr(23, col), 0x07) << col;
    // The highlight was for that one cell only.
    write_formatted("Z");
    // The Z went to column 51, so this lands in column 52, in whatever colours the box left in
    // force.
    write_text("Q");
    EXPECT_EQ(cell_attr(23, 52), 0x07);
}

TEST_F(NewAccount, ThankYouScreenLeavesTheCursorOnRow17) {
    // Text that the thank-you screen has to clear; otherwise the comparison of all 25 rows fails.
    write_formatted("left over");
    show_thank_you();
    expect_screen(grid_rows(), THANK_YOU_SCREEN);
    TextPosition p = get_text_position();
    EXPECT_EQ(p.row, 17);
    EXPECT_EQ(p.col, 1);
}

// The keys are raw codes and not a string because the right arrow is a pair, 0 and 0x4D; status is
// the exit code that tells at which question the run was cancelled.
struct CancelCase {
    const char* name;
    std::vector<int> keys;
    int status;
};

TEST_F(NewAccount, CancelsEndWithTheirStatusAndLeaveNoFile) {
    // In the last case the number 1 is confirmed, the first ESC at the balance is answered 'n' and
    // the dialogue goes on, and the second is answered 'y' and ends the run with 51.
    const CancelCase cases[] = {
        {"escape_at_number", {ESC}, 50},
        {"right_arrow_at_number", {'4', '2', 0, 0x4D}, 50},
        {"escape_confirmed_at_balance", {'1', ENTER, 'y', '3', ESC, 'n', '5', ESC, 'y'}, 51},
    };
    for (const CancelCase& c : cases) {
        SCOPED_TRACE(c.name);
        headless_reset();
        headless_push_keys(c.keys);
        // The dump lies beside the temporary directory, not in it, so that the check for an empty
        // directory still holds.
        const std::string dump = dir.path() + ".dump";
        // The statement runs in a child process, whose screen is lost to this one when it exits.
        // The dump file carries it over.
        EXPECT_EXIT(
            {
                headless_dump_on_exit(dump);
                create_new_account("checking.act");
            },
            ::testing::ExitedWithCode(c.status), "");
        EXPECT_TRUE(files_here().empty());
        expect_screen(dumped_rows(dump), THANK_YOU_SCREEN);
        // Without this the next case could read the old dump and pass on it.
        std::filesystem::remove(dump);
    }
}

// A run that ends in the middle of the questions (the terminal closed) leaves no
// empty file that the next start would stop at as spurious.
TEST_F(NewAccount, RunEndedMidDialogueLeavesNoFile) {
    // The first input runs dry while the number is being typed, the second in the amount, after
    // the number was confirmed. Running out of keys ends the process with its own status.
    for (const char* typed : {"10", "101\ry5"}) {
        SCOPED_TRACE(typed);
        headless_reset();
        headless_type(typed);
        EXPECT_EXIT(create_new_account("checking.act"),
                    ::testing::ExitedWithCode(KEYS_EXHAUSTED_STATUS), "");
        EXPECT_TRUE(files_here().empty());
    }
}

TEST_F(NewAccount, AnExistingFileIsNeverEmptied) {
    write_file("checking.act", "precious");
    // These keys do not complete the dialogue. If the questions were asked, the run would end with
    // the status for exhausted keys and not with 12.
    headless_type("101");
    EXPECT_EXIT(create_new_account("checking.act"), ::testing::ExitedWithCode(12),
                "Could not open file checking\\.act for account\\.  Please check disk\\.");
    EXPECT_EQ(read_file("checking.act"), "precious");
}

TEST_F(NewAccount, UncreatableFileEndsWith12BeforeAnyQuestion) {
    headless_type("101");
    EXPECT_EXIT(
        {
            headless_dump_on_exit("dump");
            create_new_account("no-such-dir/checking.act");
        },
        ::testing::ExitedWithCode(12),
        "Could not open file no-such-dir/checking\\.act for account\\.  Please check disk\\.");
    // The message is on the console and the initiation screen never appeared.
    std::string screen = read_file("dump").substr(0, 25 * 81);
    // Only the first 25 rows of 81 characters are searched, which is the screen part of the dump.
    EXPECT_NE(screen.find("Please check disk."), std::string::npos);
    EXPECT_EQ(screen.find("Initiation"), std::string::npos);
}

// A disk that takes the first bytes and no more: the file must not be left half written.
void create_with_tiny_file_limit() {
    // Ignoring the signal makes a write beyond the limit fail with an error; by default it would
    // kill the process before the failure could be handled.
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{120, 120};  // below the file (172 bytes), above the message
    // The limit holds for the whole process, so this function must run only inside a death test's
    // child.
    setrlimit(RLIMIT_FSIZE, &limit);
    create_new_account("checking.act");
    // Reached only if the creation returns despite the failed write; status 0 then fails the test,
    // which expects 12.
    end_process(0);  // reported as success
}

TEST_F(NewAccount, FailedWriteLeavesNoHalfFile) {
    // A complete set of answers, so that the run gets as far as writing the file.
    headless_type("101");
    headless_push_keys({ENTER});
    headless_type("y500+y");
    EXPECT_EXIT(create_with_tiny_file_limit(), ::testing::ExitedWithCode(12),
                "Could not open file checking\\.act for account\\.  Please check disk\\.");
    EXPECT_TRUE(files_here().empty());
}

}  // namespace

// The first run through the whole program, headless.
TEST(NewAccountScenario, FirstRunShowsTheTwoRowsAndQuitsWithTheFileAsWritten) {
    Scenario s;
    s.keys = keys_from("x101{ENTER}y500+y");  // x passes the title box
    s.date = "06/15/90";
    s.time = "14:30:00";
    ScenarioResult r = run_scenario(s);
    ASSERT_TRUE(r.exited);
    // The keys run out once the register is up, so the captured screen is the one the user sees
    // right after the account is made.
    EXPECT_EQ(r.exit_status, KEYS_EXHAUSTED_STATUS);
    EXPECT_EQ(r.cells(6, 26, 36), "    500.00+");
    EXPECT_EQ(r.cells(6, 6, 9), "    ");
    // Slot 0 is on screen row 6 and slot 1 on row 7. Check numbers are padded to four digits, and
    // the opening row shows none.
    EXPECT_EQ(r.cells(7, 6, 9), "0101");
    EXPECT_TRUE(r.highlighted(7, 32));
    EXPECT_NE(r.ascii_row(2).find("OFF"), std::string::npos) << r.ascii_row(2);
    EXPECT_NE(r.ascii_row(2).find("BAL"), std::string::npos) << r.ascii_row(2);
    EXPECT_EQ(r.files.size(), 1u);
    EXPECT_EQ(r.files["checking.act"], fixture("new_account_worked_example.act"));

    // The scenario has no files of its own, so this is a first run again. After the same answers,
    // ESC and 4 choose to quit, 'y' confirms and 'n' declines to save, so the file must be exactly
    // what the creation wrote.
    s.keys = keys_from("x101{ENTER}y500+y{ESC}4yn");
    r = run_scenario(s);
    EXPECT_EQ(r.exit_status, 0) << r.error_output;
    EXPECT_EQ(r.files["checking.act"], fixture("new_account_worked_example.act"));
}
