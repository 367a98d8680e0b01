// The series of files: moving on after a row, the full-file dialogue and the
// continuation into a new active file.
#include "files/series.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/file_full.h"
#include "app/main_loop.h"
#include "app/save_notice.h"
#include "console/clock.h"
#include "console/console.h"
#include "console/headless.h"
#include "editing/amount_editor.h"
#include "files/account_file.h"
#include "files/save.h"
#include "register/register.h"
#include "support/register_builder.h"
#include "support/saves.h"
#include "support/scenario.h"
#include "support/test_support.h"

namespace {

// Last slot that can hold a transaction: slots 0 to 499 make the 500 rows of a full file. Slot 500
// only takes a check number handed on by a deposit in slot 499.
constexpr int LAST = 499;

// Both texts are compared with the whole 80-column prompt line, so their leading blanks count.
const char* const FIRST_TEXT =
    "  This file is full with the maximum number of records.  Press C to continue.";
const char* const SECOND_TEXT =
    "        Do you wish to save this file and continue in a new file?  (y/n)";

// The first file as a new account leaves it: +1000.00 unmarked, starting check 101.
void start_account() {
    TestRegister wanted = lone_file("06/15/90", "14:30:00");
    wanted.rows = {{101, ' ', make_money('+', 1000, 0)}};
    build_register(wanted);
    // A row that is no check hands its number down: 101 goes from slot 0 to slot 1, where the
    // first typed check uses it.
    ready_next_row(0, false);
    reg.entry_count = 1;
}

// Completes the new-entry rows from..to as the amount editor and the main loop do:
// checks of 12.34 with every third row a deposit of 100.00 (only deposits when
// with_checks is false), every fifth row marked.
void type_rows(int from, int to, bool with_checks = true) {
    // Typing must start on the current new-entry row, otherwise totals and check numbers would
    // build on slots that were never filled.
    ASSERT_EQ(reg.entry_count, from);
    for (int a = from; a <= to; ++a) {
        Entry& e = reg.slots[a];
        bool check = with_checks && a % 3 != 0;
        e.amount = check ? make_money('-', 12, 34) : make_money('+', 100, 0);
        e.mark = a % 5 == 0 ? 'X' : ' ';
        // The total takes in every row, marked or not, and builds on the row above, so the rows
        // have to be completed in ascending order.
        accumulate_row(TOTAL_COLUMN, a);
        // The balance counts marked rows alone; an unmarked row repeats the balance above it.
        if (e.mark == ' ') {
            e.balance = reg.slots[a - 1].balance;
        } else {
            accumulate_row(BALANCE_COLUMN, a);
        }
        // Needs to know whether the row was a check: a check keeps its number and the next row
        // gets one more, a deposit passes its number on unchanged. After checks 101 and 102,
        // deposit row 3 hands 103 to row 4.
        ready_next_row(a, check);
        // The count stops at 499 even when slot 499 is filled. That is why type_rows(LAST, LAST)
        // can be run again after a refusal has emptied the slot.
        if (a < LAST) reg.entry_count = static_cast<uint16_t>(a + 1);
    }
}

// The main loop's state with the highlight on slot 499 of a full page.
void highlight_last_slot() {
    loop_view.current_index = LAST;
    // Screen row 17 is the last of the 18 visible rows; with slot 482 on top it shows slot 499, on
    // text row 6 + 17 = 23.
    loop_view.screen_row = 17;
    loop_view.top_index = LAST - 17;
    std::strcpy(loop_view.file_name, "checking.act");
}

// Replaces everything in the Register. Figures wanted from the file held before must be copied out
// first, as the tests below do with totals and balances.
void load_file(const char* name) {
    reset_register_for_load();
    is_active_file = std::strcmp(name, "checking.act") == 0 ? 1 : 0;
    load_account_file(name);
}

std::vector<std::string> files_here() {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(".")) {
        names.push_back(e.path().filename().string());
    }
    // Directory iteration has no fixed order; sorting lets the tests compare with a plain list of
    // names.
    std::sort(names.begin(), names.end());
    return names;
}

// Keeps the line end, so the size of the result is the offset of the second line. Without a line
// end the result is empty, because npos + 1 wraps to 0.
std::string first_line(const std::string& text) {
    return text.substr(0, text.find('\n') + 1);
}

// Each test gets its own directory, an empty screen and key queue, and a fixed clock. The
// Register, loop_view and the save flags are globals that the fixture does not reset; a test that
// depends on them sets them itself, mostly through full_first_file().
class Series : public ::testing::Test {
  protected:
    void SetUp() override {
        console_start_headless();
        headless_reset();
        // The date and time are written into the second line of a saved file, which one test
        // compares byte for byte.
        clock_fix("06/15/90", "14:30:00");
    }
    // The clock setting is global too and must not reach the next test.
    void TearDown() override { clock_fix("", ""); }

    // The full first file saved as it stood before slot 499 was typed, then 499 typed.
    void full_first_file() {
        start_account();
        type_rows(1, LAST - 1);
        // The text is taken before slot 499 is typed, so disk and Register differ by one row. A
        // backup equal to on_disk_before therefore proves that the file on disk was kept, not the
        // Register's newer contents.
        std::string text = format_account_text();
        write_file("checking.act", text);
        on_disk_before = text;
        type_rows(LAST, LAST);
        highlight_last_slot();
    }

    // checking.001, checking.002 and a new checking.act made by two continuations.
    void three_files() {
        full_first_file();
        continue_in_new_file(loop_view);
        // Read between the two continuations, because the second one rewrites the link line of
        // checking.001.
        first_closed = read_file("checking.001");
        // Starts at 1 again: the continuation left a carry-over row in slot 0 and a count of 1.
        type_rows(1, LAST);
        highlight_last_slot();
        continue_in_new_file(loop_view);
    }

    // Being a member, the directory exists before SetUp() runs and goes only after TearDown().
    TempDir dir;
    std::string on_disk_before;
    std::string first_closed;
};

TEST_F(Series, BelowTheLastSlotTheHighlightMovesOn) {
    // A key that would answer the dialogue is queued; that it is still there at the end shows that
    // no question was asked.
    headless_type("c");
    for (int start : {0, 1, 250, 498}) {
        int index = start;
        EXPECT_EQ(advance_entry(index), 0);
        EXPECT_EQ(index, start + 1);
    }
    EXPECT_EQ(headless_keys_left(), 1);
}

TEST_F(Series, ClosedFileStaysOnItsLastSlotWithoutAQuestion) {
    start_account();
    type_rows(1, LAST);
    // The rows are the same as in a full active file; this flag alone decides that no closing is
    // offered.
    is_active_file = 0;
    headless_type("cy");
    int index = LAST;
    EXPECT_EQ(advance_entry(index), 0);
    EXPECT_EQ(index, LAST);
    EXPECT_EQ(headless_keys_left(), 2);
    // The amount survives, unlike after a declined closing of the active file, which empties the
    // slot.
    EXPECT_TRUE(money_equal(reg.slots[LAST].amount, make_money('-', 12, 34)));
}

TEST_F(Series, BeyondTheLastSlotEndsWith59) {
    // The index is tested as it stands before the move: 499 is still handled by the dialogue, 500
    // is already an error.
    for (int start : {500, 501}) {
        int index = start;
        EXPECT_EXIT(advance_entry(index), ::testing::ExitedWithCode(EXIT_TOO_MANY_RECORDS),
                    "Too many records in this file\\.");
    }
}

struct DialogueCase {
    const char* name;
    // Codes as the keyboard gives them: a 0 and the scan code after it form one key.
    std::vector<int> keys;  // then the keys run out
    const char* row25;
};

TEST_F(Series, DialogueTextsAndTheOnlyKeysThatMoveIt) {
    // A scan code is part of its key: F9 (0, 0x43) must not pass for 'C'.
    const DialogueCase cases[] = {
        {"waiting_for_c", {}, FIRST_TEXT},
        {"other_keys_ignored", {'x', CODE_ENTER, 'y', 0, 0x43}, FIRST_TEXT},
        {"c_asks_the_question", {'c'}, SECOND_TEXT},
        {"capital_c_too", {'C', 'q', CODE_ESCAPE, 0, 0x59}, SECOND_TEXT},
    };
    // Once is enough for all cases: EXPECT_EXIT runs its statement in a child process, so the
    // Register here stays full.
    full_first_file();
    // The dump lies beside the test directory, not in it, so files_here() never lists it.
    const std::string dump = dir.path() + ".dump";
    for (const DialogueCase& c : cases) {
        SCOPED_TRACE(c.name);
        headless_reset();
        headless_push_keys(c.keys);
        EXPECT_EXIT(
            {
                headless_dump_on_exit(dump);
                int index = LAST;
                advance_entry(index);
            },
            ::testing::ExitedWithCode(KEYS_EXHAUSTED_STATUS), "");
        // A dumped row takes 81 bytes, 80 cells and a line end, so row 25 starts at byte 24 * 81 =
        // 1944.
        std::string row = read_file(dump).substr(24 * 81, 80);
        // The padding makes this a check of the whole row: remains of an earlier, longer text
        // would show.
        EXPECT_EQ(row, std::string(c.row25) + std::string(80 - std::strlen(c.row25), ' '));
        std::filesystem::remove(dump);
    }
}

TEST_F(Series, YesReturnsContinueAndWipesThePromptLine) {
    full_first_file();
    // Six keys in eight codes: x and F9 are passed over before c, then q and the scan code 0x59
    // before Y. All must be used up for the count of 0 below.
    headless_push_keys({'x', 0, 0x43, 'c', 'q', 0, 0x59, 'Y'});
    // Puts the cursor on the amount of slot 499, so that the check below can tell whether the
    // dialogue brings it back.
    set_text_position(23, 32);
    int index = LAST;
    EXPECT_EQ(advance_entry(index), FILE_FULL_CONTINUE);
    EXPECT_EQ(index, LAST);
    EXPECT_EQ(headless_keys_left(), 0);
    EXPECT_EQ(headless_row(25), std::string(80, ' '));
    TextPosition p = get_text_position();
    EXPECT_EQ(p.row, 23);
    EXPECT_EQ(p.col, 32);
    // A yes writes nothing by itself; the files change only when continue_in_new_file() is called
    // on this return value.
    EXPECT_EQ(files_here(), std::vector<std::string>{"checking.act"});
}

TEST_F(Series, NoDropsTheAmountAndRestoresThePendingNumber) {
    // Slot 499 completed as a check keeps its number; as a deposit it gave the
    // pending number to slot 500, which comes back.
    for (bool as_check : {true, false}) {
        SCOPED_TRACE(as_check ? "check" : "deposit");
        headless_reset();
        start_account();
        type_rows(1, LAST - 1);
        // Taken before the row is completed, since a deposit clears it from slot 499.
        uint16_t pending = reg.slots[LAST].number;
        // Filled by hand and not by type_rows(), which would leave slot 499 unmarked and without a
        // comment. Marked, the row changes the balance as well, so restoring that column is tested
        // too.
        Entry& e = reg.slots[LAST];
        e.amount = make_money(as_check ? '-' : '+', 40, 5);
        e.mark = 'X';
        std::strcpy(e.comment, "rent");
        accumulate_row(TOTAL_COLUMN, LAST);
        accumulate_row(BALANCE_COLUMN, LAST);
        ready_next_row(LAST, as_check);
        // Makes sure the two passes differ: the check still holds its number, the deposit has 0
        // and the number waits in slot 500.
        ASSERT_EQ(reg.slots[LAST].number, as_check ? pending : 0);

        headless_type("cn");
        int index = LAST;
        EXPECT_EQ(advance_entry(index), 0);
        EXPECT_EQ(index, LAST);
        EXPECT_TRUE(money_equal(e.amount, make_money('+', 0, 0)));
        EXPECT_TRUE(money_equal(e.total, reg.slots[LAST - 1].total));
        EXPECT_TRUE(money_equal(e.balance, reg.slots[LAST - 1].balance));
        EXPECT_EQ(e.number, pending);
        EXPECT_EQ(e.mark, ' ');
        // An empty comment is a single blank, not an empty string.
        EXPECT_STREQ(e.comment, " ");
        EXPECT_EQ(reg.entry_count, LAST);
        // No file was written in this test before the dialogue, and declining must not write one
        // either.
        EXPECT_TRUE(files_here().empty());
    }
}

TEST_F(Series, ContinuationClosesTheFullFileAndStartsTheNewOne) {
    full_first_file();
    // Copies, because the continuation replaces the slots and load_file() does so again.
    const Money total = reg.slots[LAST].total;
    const Money balance = reg.slots[LAST].balance;
    // 1000.00 + 166 deposits of 100.00 - 333 checks of 12.34 = 17600.00 - 4109.22 = 13490.78.
    ASSERT_TRUE(money_equal(total, make_money('+', 13490, 78)));
    // Marked are rows 5 to 495 in steps of five: 33 deposits and 66 checks, 3300.00 - 814.44 =
    // 2485.56. The opening 1000.00 is unmarked and does not count.
    ASSERT_TRUE(money_equal(balance, make_money('+', 2485, 56)));
    // Rows 1 to 498 hold 332 checks, numbered 101 to 432, so the check in slot 499 is 433.
    ASSERT_EQ(reg.slots[LAST].number, 433);
    // Set to the value of a closed file, so that the 0 expected below has to come from the
    // continuation.
    confirm_entry = 1;

    continue_in_new_file(loop_view);

    // The new active file, in the Register and on disk.
    EXPECT_EQ(reg.entry_count, 1);
    EXPECT_EQ(is_active_file, 1);
    EXPECT_STREQ(reg.prev_file, "checking.001");
    EXPECT_STREQ(reg.next_file, "checking.act");
    EXPECT_STREQ(loop_view.file_name, "checking.act");
    EXPECT_EQ(loop_view.current_index, 1);
    EXPECT_EQ(loop_view.screen_row, 1);
    EXPECT_EQ(loop_view.top_index, 0);
    EXPECT_EQ(confirm_entry, 0);
    EXPECT_EQ(loop_view.editor, &edit_row_amount);
    EXPECT_EQ(read_file("checking.act"),
              crlf("2.00  checking.001  checking.act \n"
                   "   1   06/15/90   14:30:00\n"
                   "\" \"433  \"+\"0.0  \"+\"13490.78  \"+\"2485.56  \"Carry-over.        \" \n"
                   "\" \"434  \"+\"0.0  \"+\"13490.78  \"+\"2485.56  \"                   \" \n"));

    // The backups: the active file as it was on disk, and no spare.
    EXPECT_EQ(read_file("checking.old"), on_disk_before);
    EXPECT_EQ(files_here(),
              (std::vector<std::string>{"checking.001", "checking.act", "checking.old"}));

    // The screen: slot 1 highlighted on screen row 1, F10 off.
    EXPECT_EQ(headless_row(6).substr(5, 4), "0433");
    EXPECT_EQ(headless_row(7).substr(5, 4), "0434");
    EXPECT_EQ(headless_row(7).substr(45, 11), "  13490.78+");
    // 0x70 is reverse video, the highlight; 0x07 is normal text.
    EXPECT_EQ(cell_attr(7, 32), 0x70);
    EXPECT_EQ(cell_attr(6, 32), 0x07);
    EXPECT_NE(headless_row(2).find("OFF"), std::string::npos);
    TextPosition p = get_text_position();
    EXPECT_EQ(p.row, 7);
    EXPECT_EQ(p.col, 32);

    // The closed file: all 500 slots, the links it had, marks saved as 'O'.
    load_file("checking.001");
    EXPECT_EQ(reg.entry_count, 500);
    EXPECT_STREQ(reg.prev_file, "checking.act");
    EXPECT_STREQ(reg.next_file, "checking.act");
    EXPECT_TRUE(money_equal(reg.slots[LAST].amount, make_money('-', 12, 34)));
    EXPECT_TRUE(money_equal(reg.slots[LAST].total, total));
    EXPECT_EQ(reg.slots[LAST].number, 433);
    // Slot 495 is the last one type_rows() marked; it was 'X' before the save.
    EXPECT_EQ(reg.slots[495].mark, 'O');
}

TEST_F(Series, NewEntryRowAfterCheck9999IsNumbered0) {
    full_first_file();
    // Slot 499 is a check, so its number is used up and the next would be 10000, which does not
    // fit the four digits of the column.
    reg.slots[LAST].number = 9999;
    continue_in_new_file(loop_view);
    EXPECT_EQ(reg.slots[0].number, 9999);
    EXPECT_EQ(reg.slots[1].number, 0);
}

TEST_F(Series, SecondContinuationLinksTheFirstClosedFileToTheSecond) {
    three_files();
    EXPECT_STREQ(reg.prev_file, "checking.002");

    std::string first = read_file("checking.001");
    EXPECT_EQ(first_line(first), "2.00  checking.act  checking.002 \r\n");
    // Only the link line may change when the second file is closed; everything after it must be
    // the same byte for byte.
    EXPECT_EQ(first.substr(first_line(first).size()),
              first_closed.substr(first_line(first_closed).size()));

    load_file("checking.002");
    EXPECT_EQ(reg.entry_count, 500);
    EXPECT_STREQ(reg.prev_file, "checking.001");
    EXPECT_STREQ(reg.next_file, "checking.act");
    EXPECT_EQ(reg.slots[0].number, 433);
    // Compares 11 characters, since the comment is padded with blanks in the file.
    EXPECT_EQ(std::strncmp(reg.slots[0].comment, "Carry-over.", 11), 0);

    load_file("checking.act");
    EXPECT_STREQ(reg.prev_file, "checking.002");
    EXPECT_STREQ(reg.next_file, "checking.act");
    // Relinking is no save: the backups are those of the last save alone.
    EXPECT_EQ(files_here(), (std::vector<std::string>{"checking.001", "checking.002",
                                                      "checking.act", "checking.old"}));
}

TEST_F(Series, SavingTheFirstClosedFileUpdatesEveryLaterFile) {
    three_files();
    load_file("checking.002");
    // The last row of checking.002 is what the carry-over row of checking.act repeats, so both
    // must move by the same amount.
    const Money second_last_total = reg.slots[LAST].total;
    const Money second_last_balance = reg.slots[LAST].balance;
    load_file("checking.act");
    const Money active_total = reg.slots[1].total;
    const Money active_balance = reg.slots[1].balance;

    // Slot 10 of the first file, a marked check of 12.34, becomes 112.34.
    load_file("checking.001");
    // Slot 10 has to be marked, or the change would reach the totals but not the balances.
    ASSERT_EQ(reg.slots[10].mark, 'O');
    reg.slots[10].amount = make_money('-', 112, 34);
    // The row's own columns come first, then apply_row_change() carries the change to the rows
    // below, and the save takes it to the later files.
    accumulate_row(TOTAL_COLUMN, 10);
    accumulate_row(BALANCE_COLUMN, 10);
    apply_row_change(10, true);
    save_and_update_series("checking.001", "checking.old", "checking.bad");

    // The check grew from 12.34 to 112.34, so every later total and balance must be 100.00 lower.
    const Money less = make_money('-', 100, 0);
    load_file("checking.002");
    EXPECT_TRUE(money_equal(reg.slots[LAST].total, add_money(second_last_total, less)));
    EXPECT_TRUE(money_equal(reg.slots[LAST].balance, add_money(second_last_balance, less)));
    load_file("checking.act");
    EXPECT_TRUE(money_equal(reg.slots[0].total, add_money(second_last_total, less)));
    EXPECT_TRUE(money_equal(reg.slots[1].total, add_money(active_total, less)));
    EXPECT_TRUE(money_equal(reg.slots[1].balance, add_money(active_balance, less)));
}

// A first file kept without check numbers ended with 67 at the closing,
// before anything was written. It closes now: the carry-over row has no
// number, and the new-entry row keeps the one it offered (1 when it never
// offered one).
TEST_F(Series, RegressFullFileWithoutCheckNumbersIsClosed) {
    // 101 is a number offered on every row and never used; 0 stands for a file that never offered
    // one.
    for (int number : {101, 0}) {
        const uint16_t offered = static_cast<uint16_t>(number);
        SCOPED_TRACE(offered);
        for (const std::string& name : files_here()) std::filesystem::remove(name);
        headless_reset();
        start_account();
        // Set before typing, because each deposit hands on the number it finds: 101 travels from
        // slot 1 to slot 500, while 0 stays 0 all the way.
        reg.slots[1].number = offered;
        type_rows(1, LAST, false);
        // Recognizable contents are enough here: the file on disk is only moved to the backup,
        // while the rows come from the Register.
        write_file("checking.act", "the file as it was");
        highlight_last_slot();
        continue_in_new_file(loop_view);
        EXPECT_EQ(headless_keys_left(), 0);
        EXPECT_EQ(loop_view.current_index, 1);
        EXPECT_EQ(files_here(),
                  (std::vector<std::string>{"checking.001", "checking.act", "checking.old"}));
        EXPECT_EQ(reg.slots[0].number, 0);
        // The offered 101 comes back in the new file; with 0 the numbering starts at 1.
        EXPECT_EQ(reg.slots[1].number, offered != 0 ? offered : 1);
        // The same again from disk, so that the numbers are known to be saved and not just set in
        // the Register.
        load_file("checking.act");
        EXPECT_STREQ(reg.prev_file, "checking.001");
        EXPECT_EQ(reg.entry_count, 1);
        EXPECT_EQ(reg.slots[0].number, 0);
        EXPECT_EQ(reg.slots[1].number, offered != 0 ? offered : 1);
        load_file("checking.001");
        EXPECT_EQ(reg.entry_count, 500);
        for (int i = 0; i < 500; ++i) ASSERT_EQ(reg.slots[i].number, 0) << i;
    }
}

struct RefusalCase {
    const char* name;
    // Must run after full_first_file(), which builds the Register anew and would undo a changed
    // prev_file.
    std::function<void()> arrange;  // after the full first file is in the Register
    const char* told;               // on the prompt line while it waits for the key
};

// A broken link to the closed file before the full one ended the run (66). It
// is a refused save now: told on the prompt line, nothing written, the full
// file kept with slot 499 empty again, and a quit without a save ends with 66.
TEST_F(Series, RegressRefusedContinuationWritesNothingAndKeepsTheFile) {
    const RefusalCase cases[] = {
        {"earlier_closed_file_unreadable",
         [] {
             std::strcpy(reg.prev_file, "checking.001");
             write_file("checking.001", "");
         },
         "  Not saved: checking.001: the file is damaged.  Press any key."},
        {"earlier_file_outside_the_series",
         [] {
             std::strcpy(reg.prev_file, "victim");
             write_file("victim", "2.00  checking.act  checking.act \r\nnot an account\r\n");
         },
         "  Not saved: victim: not a file of this account.  Press any key."},
    };
    const std::string dump = dir.path() + ".dump";
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Left by the first case; the second is about another file and must not find it.
        std::filesystem::remove("checking.001");
        headless_reset();
        full_first_file();
        write_file("checking.old", "older");
        c.arrange();
        const std::vector<std::string> before = files_here();
        // Taken while slot 499 still holds its amount and compared after the refusal has dropped
        // it, so it covers the rows up to 498, which must not change.
        const std::string typed = format_account_text(LAST - 1);

        // With no key queued the child stops at the message, which leaves it on the dumped screen.
        // The refusal there does not touch this process, so the same continuation can be run again
        // below with a key.
        EXPECT_EXIT(
            {
                headless_dump_on_exit(dump);
                continue_in_new_file(loop_view);
            },
            ::testing::ExitedWithCode(KEYS_EXHAUSTED_STATUS), "");
        EXPECT_EQ(read_file(dump).substr(24 * 81, 80),
                  std::string(c.told) + std::string(80 - std::strlen(c.told), ' '));
        std::filesystem::remove(dump);

        headless_type("z");
        continue_in_new_file(loop_view);
        EXPECT_EQ(headless_keys_left(), 0);
        // The refusal leaves its own status behind, and a quit without saving ends with that one.
        EXPECT_EQ(series_refusal.status, EXIT_NEXT_FILE_MISSING);
        EXPECT_EQ(quit_status(), EXIT_NEXT_FILE_MISSING);
        EXPECT_STREQ(loop_view.file_name, "checking.act");
        EXPECT_EQ(loop_view.current_index, LAST);
        EXPECT_EQ(is_active_file, 1);
        EXPECT_EQ(reg.entry_count, LAST);
        EXPECT_TRUE(money_equal(reg.slots[LAST].amount, make_money('+', 0, 0)));
        EXPECT_EQ(format_account_text(LAST - 1), typed);
        EXPECT_EQ(files_here(), before);
        EXPECT_EQ(read_file("checking.act"), on_disk_before);
        EXPECT_EQ(read_file("checking.old"), "older");
        // A global that quit_status() goes by; left set, it would carry this refusal into the next
        // case or test.
        last_save_failed = false;
    }
}

struct FullFileRefusal {
    const char* name;
    std::function<void()> arrange;  // after the full first file is in the Register
    // The directory as arrange leaves it, which is also how it must look after every refusal.
    std::vector<std::string> files;
    const char* told;  // on the prompt line while it waits for the key
};

// After checking.999, or with a file already under the next number (not the
// account's to overwrite), the continuation is refused on the prompt line,
// at the question and when called directly, and nothing is written.
TEST_F(Series, RefusedClosingKeepsTheFullFileAndWritesNothing) {
    const FullFileRefusal cases[] = {
        {"after_checking_999",
         [] { std::strcpy(reg.prev_file, "checking.999"); },
         {"checking.act"},
         "  No file can be closed after checking.999.  Press any key to continue."},
        {"next_number_taken",
         [] { write_file("checking.001", "a file the user keeps under this name\r\n"); },
         {"checking.001", "checking.act"},
         "  checking.001 already exists; this file cannot be closed.  Press any key."},
    };
    // Names together with bytes: a list of names alone would miss a file overwritten in place.
    auto contents = [] {
        std::vector<std::pair<std::string, std::string>> out;
        for (const std::string& name : files_here()) out.emplace_back(name, read_file(name));
        return out;
    };
    const std::string dump = dir.path() + ".dump";
    for (const FullFileRefusal& c : cases) {
        SCOPED_TRACE(c.name);
        for (const std::string& name : files_here()) std::filesystem::remove(name);
        headless_reset();
        full_first_file();
        c.arrange();
        const auto before = contents();
        ASSERT_EQ(files_here(), c.files);

        // c leaves the first text, y answers the question and z takes the refusal away. The result
        // is 0 and not FILE_FULL_CONTINUE, so the caller does not go on to the closing.
        headless_type("cyz");
        int index = LAST;
        EXPECT_EQ(advance_entry(index), 0);
        EXPECT_EQ(index, LAST);
        EXPECT_EQ(headless_keys_left(), 0);
        EXPECT_TRUE(money_equal(reg.slots[LAST].amount, make_money('+', 0, 0)));
        EXPECT_EQ(headless_row(25), std::string(80, ' '));
        EXPECT_EQ(contents(), before);

        // Called directly, the continuation refuses the same way.
        type_rows(LAST, LAST);
        headless_type("z");
        continue_in_new_file(loop_view);
        EXPECT_EQ(headless_keys_left(), 0);
        EXPECT_STREQ(loop_view.file_name, "checking.act");
        EXPECT_EQ(is_active_file, 1);
        EXPECT_EQ(reg.entry_count, LAST);
        EXPECT_TRUE(money_equal(reg.slots[LAST].amount, make_money('+', 0, 0)));
        EXPECT_EQ(contents(), before);
        EXPECT_EQ(read_file("checking.act"), on_disk_before);

        // This run has no key left and stops at the message, so its text can be read from the
        // dump.
        type_rows(LAST, LAST);
        EXPECT_EXIT(
            {
                headless_dump_on_exit(dump);
                continue_in_new_file(loop_view);
            },
            ::testing::ExitedWithCode(KEYS_EXHAUSTED_STATUS), "");
        EXPECT_EQ(read_file(dump).substr(24 * 81, 80),
                  std::string(c.told) + std::string(80 - std::strlen(c.told), ' '));
        std::filesystem::remove(dump);
    }
}

// The number comes from prev_file alone, without a look at the disk. After checking.999 it is
// 1000, a value no closed file can have; refusing it is left to the closing.
TEST(NextFileNumber, OneMoreThanTheActiveFilesPrevious) {
    const struct {
        const char* prev;
        int number;
    } cases[] = {{"checking.act", 1},
                 {"checking.001", 2},
                 {"checking.009", 10},
                 {"checking.998", 999},
                 {"checking.999", 1000}};
    for (const auto& c : cases) {
        std::strcpy(reg.prev_file, c.prev);
        EXPECT_EQ(next_file_number(), c.number) << c.prev;
    }
}

}  // namespace

// The whole program, headless: the last slot typed on the register screen.
namespace {

// A first file saved with 498 transactions; its new-entry row is slot 499, number 433.
std::string file_with_last_slot_free() {
    // Uses this process's Register only to make the text; the program under test gets it as a
    // file.
    start_account();
    type_rows(1, LAST - 1);
    return format_account_text();
}

ScenarioResult run_on_full_file(const std::string& before, const std::string& script) {
    Scenario s;
    s.files = {{"checking.act", before}};
    s.keys = keys_from("x" + script);  // x passes the title box
    s.date = "06/15/90";
    s.time = "14:30:00";
    return run_scenario(s);
}

std::vector<std::string> names_of(const ScenarioResult& r) {
    std::vector<std::string> names;
    // The map is ordered by name, so the list needs no sorting.
    for (const auto& [name, bytes] : r.files) names.push_back(name);
    return names;
}

TEST(SeriesScenario, YesShowsTheNewFileWithItsCarryOverRow) {
    const std::string before = file_with_last_slot_free();
    // 25 and Enter finish slot 499 as a check, c and y accept the closing.
    ScenarioResult r = run_on_full_file(before, "25{ENTER}cy");
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.exit_status, KEYS_EXHAUSTED_STATUS);
    EXPECT_EQ(r.cells(6, 6, 9), "0433");
    // The total after row 498 is 13503.12; less the check of 25.00 this gives 13478.12, carried
    // over to row 0 of the new file.
    EXPECT_EQ(r.cells(6, 46, 56), "  13478.12+");
    EXPECT_EQ(r.cells(7, 6, 9), "0434");
    EXPECT_TRUE(r.highlighted(7, 32));
    EXPECT_FALSE(r.highlighted(6, 32));
    EXPECT_NE(r.ascii_row(2).find("OFF"), std::string::npos) << r.ascii_row(2);
    EXPECT_EQ(r.ascii_row(25), std::string(80, ' '));
    EXPECT_EQ(names_of(r),
              (std::vector<std::string>{"checking.001", "checking.act", "checking.old"}));
    EXPECT_EQ(r.files["checking.old"], before);
}

TEST(SeriesScenario, TypingGoesOnInTheNewFileAndIsSaved) {
    // After the closing, 10 is typed as check 434. Then Escape and 4 choose the quit, the first y
    // confirms it and the second answers the save question.
    ScenarioResult r = run_on_full_file(file_with_last_slot_free(), "25{ENTER}cy10{ENTER}{ESC}4yy");
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.exit_status, 0) << r.error_output;
    EXPECT_EQ(r.files["checking.act"],
              crlf("2.00  checking.001  checking.act \n"
                   "   2   06/15/90   14:30:00\n"
                   "\" \"433  \"+\"0.0  \"+\"13478.12  \"+\"2485.56  \"Carry-over.        \" \n"
                   "\" \"434  \"-\"10.0  \"+\"13468.12  \"+\"2485.56  \"                   \" \n"
                   "\" \"435  \"+\"0.0  \"+\"13468.12  \"+\"2485.56  \"                   \" \n"));
    // The first 35 bytes are the link line with its CR LF. Saving the new file leaves the links of
    // the first closed file as they were.
    EXPECT_EQ(r.files["checking.001"].substr(0, 35), "2.00  checking.act  checking.act \r\n");
}

TEST(SeriesScenario, NoKeepsTheFileFullWithTheHighlightOnSlot499) {
    const std::string before = file_with_last_slot_free();
    // Here + finishes the amount in place of Enter, and n declines the closing.
    ScenarioResult r = run_on_full_file(before, "25+cn");
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.exit_status, KEYS_EXHAUSTED_STATUS);
    // Row 23 is slot 499 at the bottom of the page; it offers number 433 again.
    EXPECT_EQ(r.cells(23, 6, 9), "0433");
    EXPECT_EQ(r.cells(23, 46, 56), r.cells(22, 46, 56));  // the total of slot 498
    EXPECT_EQ(r.cells(23, 26, 36).find("25"), std::string::npos) << r.cells(23, 26, 36);
    EXPECT_TRUE(r.highlighted(23, 32));
    EXPECT_EQ(names_of(r), std::vector<std::string>{"checking.act"});
    // Declining saves nothing: the file on disk is still the one the run started with.
    EXPECT_EQ(r.files["checking.act"], before);
}

}  // namespace
