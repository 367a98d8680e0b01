/*
 * Drives the Escape menu with scripted keys on a headless console and checks what it returns, what
 * it leaves on screen and what it does to the register. A typical test builds a register, draws
 * the page with one row highlighted, queues the keys, then calls escape_menu with a view that
 * matches the drawn page. The screen, the key queue, the global reg and the in-memory printer are
 * shared, so a test sets up those it depends on before the call. The menu reads keys until it has
 * an answer; running out of keys ends the process, which two tests use to capture a menu line
 * still on display.
 */
#include "menus/escape_menu.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/headless.h"
#include "editing/amount_editor.h"
#include "print/printer.h"
#include "prompt/edit_result.h"
#include "register/register.h"
#include "reports/small_register.h"
#include "screen/screen.h"
#include "support/memory_printer.h"
#include "support/register_builder.h"
#include "support/test_support.h"

namespace {

const std::string BLANK_ROW(80, ' ');

// A closed file of `rows` rows with the given check numbers, drawn from
// slot 0 with row `highlighted` highlighted; the cursor is where the row
// editor leaves it.
void show_register(const std::vector<uint16_t>& numbers, int highlighted) {
    TestRegister wanted;
    wanted.active = false;
    for (uint16_t number : numbers) wanted.rows.push_back({number, ' ', make_money('+', 10, 0)});
    build_register(wanted);
    // Reset first, then draw: the page, the highlight and the cursor set below are the state the
    // menu receives and has to give back.
    headless_reset();
    draw_page(0);
    highlight_row(highlighted, highlighted);
    set_text_position(6 + highlighted, 32);  // where the amount editor stands
}

// The view of a register drawn from slot 0 with row index highlighted.
LoopView view_at(int index) {
    // With slot 0 at the top, the slot index and the row index on the page are the same number,
    // hence index twice. On a scrolled page they differ: top 10 and slot 14 give row 4.
    return LoopView{0, index, index, nullptr, ""};
}

std::string cells(int row, int col, int width) {
    return headless_row(row).substr(static_cast<size_t>(col - 1), static_cast<size_t>(width));
}

// Tests the attribute cell by cell and names the row and column on failure, so a highlight that is
// one cell short can be located.
void expect_highlighted(int row, int col, int width) {
    for (int c = col; c < col + width; ++c) EXPECT_EQ(cell_attr(row, c), 0x70) << row << "," << c;
}

// What must hold whenever the menu returns: the cursor is back where the caller had it, the prompt
// line is blank over its full width, and no queued key is left. The last check catches a question
// that was skipped, since its answer would still be waiting.
void expect_closed_cleanly(TextPosition before) {
    TextPosition after = get_text_position();
    EXPECT_EQ(after.row, before.row);
    EXPECT_EQ(after.col, before.col);
    EXPECT_EQ(headless_row(25), BLANK_ROW);
    EXPECT_EQ(headless_keys_left(), 0);
}

struct KeysCase {
    // An extended key takes two entries here, a zero and then its scan code.
    std::vector<int> keys;
    int result;
};

}  // namespace

// Before any key, during the help page, and back at the menu after it.
TEST(EscapeMenu, ShowsItsLineWhileWaiting) {
    const std::vector<int> cases[] = {{}, {'?'}, {'?', 'x'}, {'h', 'x', 'H'}};
    for (const std::vector<int>& keys : cases) {
        show_register({0, 101}, 1);
        headless_push_keys(keys);
        TempDir dir;
        std::string dump = dir.path() + "/menu_dump.txt";
        headless_dump_on_exit(dump);
        // The menu runs in a child process that exits when it asks for a key and the queue is
        // empty. The dump written on that exit shows the screen as it stood during the wait.
        EXPECT_EXIT(escape_menu(view_at(1)), testing::ExitedWithCode(KEYS_EXHAUSTED_STATUS), "");
        EXPECT_EQ(read_file(dump).substr(24 * 81, 80),
                  "Choose:  (1) Change Number  (2) Print  (3) File  (4) Quit  (?) Help  (0) Cancel"
                  " ")
            << keys.size() << " keys";
    }
}

TEST(EscapeMenu, SubMenuLinesStandAtTheirColumns) {
    const struct {
        std::vector<int> keys;
        const char* line;
    } cases[] = {
        {{'3'}, "      Choose:   (1) Previous file   (2) Next file   (3) Save   (0) Cancel"},
        {{'2'}, "       Choose:   (1) Print from hilite   (2) Print full list   (0) Cancel"},
    };
    for (const auto& c : cases) {
        show_register({0, 101}, 1);
        headless_push_keys(c.keys);
        TempDir dir;
        std::string dump = dir.path() + "/sub_dump.txt";
        headless_dump_on_exit(dump);
        EXPECT_EXIT(escape_menu(view_at(1)), testing::ExitedWithCode(KEYS_EXHAUSTED_STATUS), "");
        // Both sub-menu lines are 73 characters long, leading spaces included, so 7 spaces fill
        // the row to 80. The main menu's longer text must be gone from those last columns.
        EXPECT_EQ(read_file(dump).substr(24 * 81, 80), c.line + std::string(80 - 73, ' '));
    }
}

TEST(EscapeMenu, ResultsOfEveryOption) {
    // Written before a scan code to form one extended key, which the menus must read as a pair;
    // otherwise the scan code could be taken for a letter or digit.
    const int ext = 0;
    const KeysCase cases[] = {
        {{CODE_ESCAPE}, MENU_STAY},
        {{CODE_ENTER}, MENU_STAY},
        {{'0'}, MENU_STAY},
        {{ext, SCAN_F9, 'x', 'Z', '5', CODE_ESCAPE}, MENU_STAY},  // ignored, then cancel
        {{'4', 'y'}, MENU_QUIT},
        {{'Q', CODE_ESCAPE, 'Y'}, MENU_QUIT},  // Escape does not answer the question
        {{'q', 'n'}, MENU_STAY},
        {{'3', '1', 'y'}, MENU_PREVIOUS_FILE},
        {{'f', 'P', 'y'}, MENU_PREVIOUS_FILE},
        {{'F', 'p', 'y'}, MENU_PREVIOUS_FILE},
        {{'3', '2', 'y'}, MENU_NEXT_FILE},
        {{'3', 'N', 'Y'}, MENU_NEXT_FILE},
        {{'3', 'n', 'y'}, MENU_NEXT_FILE},
        {{'3', '3', 'y'}, MENU_SAVE},
        {{'3', 'S', 'y'}, MENU_SAVE},
        {{'3', 's', 'n'}, MENU_STAY},
        {{'3', CODE_ESCAPE, ext, SCAN_UP, 'x', '0'}, MENU_STAY},  // Escape does not cancel
        {{'3', 'C'}, MENU_STAY},
        {{'3', 'c'}, MENU_STAY},
        {{'3', CODE_ENTER}, MENU_STAY},
        {{'2', '0'}, MENU_STAY},
        {{'P', CODE_ESCAPE, 'p', ext, SCAN_F10, CODE_ENTER}, MENU_STAY},
        {{CODE_LINE_FEED, ext, SCAN_UNUSED_KEY, '4', 'y'}, MENU_QUIT},  // neither cancels
        {{'3', CODE_LINE_FEED, ext, SCAN_UNUSED_KEY, '3', 'y'}, MENU_SAVE},
    };
    for (const KeysCase& c : cases) {
        show_register({0, 101, 102}, 2);
        printer_use_memory();
        headless_push_keys(c.keys);
        TextPosition before = get_text_position();
        // The three file actions and quitting need a second answer after the choice: '3', '3', 'y'
        // gives MENU_SAVE, while '3', 's', 'n' gives MENU_STAY.
        EXPECT_EQ(escape_menu(view_at(2)), c.result) << "first key " << c.keys[0];
        expect_closed_cleanly(before);
        // Some cases open the print menu but cancel it, so nothing may have reached the printer.
        EXPECT_EQ(printer_memory(), "");
    }
}

// Unlike the main menu, this one takes neither letters nor Escape, and it reports Enter as '0'. In
// the last case Escape, 'p', 'c', F9 and '3' are all passed over before '2' answers.
TEST(PrintMenu, AnswersOnlyToItsDigitsAndEnter) {
    const KeysCase cases[] = {
        {{'1'}, '1'},
        {{'2'}, '2'},
        {{'0'}, '0'},
        {{CODE_ENTER}, '0'},
        {{CODE_ESCAPE, 'p', 'c', 0, SCAN_F9, '3', '2'}, '2'},
    };
    for (const KeysCase& c : cases) {
        headless_reset();
        set_text_position(10, 20);
        headless_push_keys(c.keys);
        EXPECT_EQ(print_menu(), c.result);
        expect_closed_cleanly({10, 20});
    }
}

TEST(EscapeMenu, ChangeNumberRenumbersTheRunOnScreenAndInTheRegister) {
    // The run starts at the highlighted 105 and goes on while the numbers follow one another. The
    // unnumbered row inside it is stepped over and keeps 0, so 107 still follows 106 and becomes
    // 202; 110 leaves a gap after 107 and stays as it is.
    show_register({0, 105, 106, 0, 107, 110}, 1);
    TextPosition before = get_text_position();
    headless_push_keys({'1'});
    headless_type("200\r");
    headless_push_keys({'y'});
    EXPECT_EQ(escape_menu(view_at(1)), MENU_STAY);
    const uint16_t want[] = {0, 200, 201, 0, 202, 110};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(reg.slots[i].number, want[i]) << i;
    // Four digits and the space after them: the highlighted field is five cells wide, and
    // rewriting the number must keep the highlight on all five.
    EXPECT_EQ(cells(7, 6, 5), "0200 ");
    expect_highlighted(7, 6, 5);
    EXPECT_EQ(cells(8, 6, 4), "0201");
    EXPECT_EQ(cells(9, 6, 4), "    ");
    EXPECT_EQ(cells(10, 6, 4), "0202");
    EXPECT_EQ(cells(11, 6, 4), "0110");
    // The row below was rewritten too, but in the normal attribute, so the highlight has not
    // spread with the renumbering.
    EXPECT_EQ(cell_attr(8, 6), 0x07);
    expect_closed_cleanly(before);
}

TEST(EscapeMenu, CancelledNumberEntryRestoresTheOldNumber) {
    show_register({0, 105, 106}, 1);
    TextPosition before = get_text_position();
    // No 'y' follows, because Escape drops the typed 99 without a confirmation. A further question
    // would find the queue empty and end the test process.
    headless_push_keys({'c', '9', '9', CODE_ESCAPE});
    EXPECT_EQ(escape_menu(view_at(1)), MENU_STAY);
    EXPECT_EQ(reg.slots[1].number, 105);
    EXPECT_EQ(reg.slots[2].number, 106);
    EXPECT_EQ(cells(7, 6, 5), "0105 ");
    expect_highlighted(7, 6, 5);
    expect_closed_cleanly(before);
}

TEST(EscapeMenu, ChangeNumberOnSlotZeroChangesNothing) {
    show_register({0, 105}, 0);
    std::string screen = headless_screen();
    TextPosition before = get_text_position();
    // The one key is the menu choice itself. On slot 0 no number entry may open, as it would wait
    // for keys that are not there.
    headless_push_keys({'C'});
    EXPECT_EQ(escape_menu(view_at(0)), MENU_STAY);
    EXPECT_EQ(reg.slots[0].number, 0);
    EXPECT_EQ(reg.slots[1].number, 105);
    EXPECT_EQ(headless_screen(), screen);
    expect_closed_cleanly(before);
}

TEST(EscapeMenu, RenumberedRowsBelowTheScreenChangeOnlyInTheRegister) {
    std::vector<uint16_t> numbers(25);
    for (int i = 1; i < 25; ++i) numbers[static_cast<size_t>(i)] = static_cast<uint16_t>(i);
    show_register(numbers, 17);  // screen line 23, the last register line
    std::string row24 = headless_row(24);
    headless_push_keys({'1'});
    headless_type("500\r");
    headless_push_keys({'y'});
    EXPECT_EQ(escape_menu(view_at(17)), MENU_STAY);
    // Slot 17 becomes 500 and slot 24 becomes 507, although just the first of them is visible.
    for (int i = 17; i < 25; ++i) EXPECT_EQ(reg.slots[i].number, 500 + i - 17) << i;
    EXPECT_EQ(reg.slots[16].number, 16);
    EXPECT_EQ(cells(23, 6, 5), "0500 ");
    EXPECT_EQ(cells(22, 6, 4), "0016");
    EXPECT_EQ(headless_row(24), row24);
}

TEST(EscapeMenu, HelpKeepsTheMenuOpenAndRedrawsTheRegister) {
    show_register({0, 105, 106}, 1);
    std::string screen = headless_screen();
    TextPosition before = get_text_position();
    // Help is opened twice, by '?' and by 'h', and an 'x' closes it each time; '0' then cancels
    // the menu, which shows that it was still open.
    headless_push_keys({'?', 'x', 'h', 'x', '0'});
    EXPECT_EQ(escape_menu(view_at(1)), MENU_STAY);
    std::string after = headless_screen();
    // The register rows are back as they were; only the prompt line differs
    // (it was written while the menu was open, then wiped).
    EXPECT_EQ(after.substr(0, 24 * 81), screen.substr(0, 24 * 81));
    expect_closed_cleanly(before);
}

// Help redraws the page from the view's top row, here a page scrolled down.
TEST(EscapeMenu, HelpRedrawsFromTheViewsTopRow) {
    std::vector<uint16_t> numbers(30);
    for (size_t i = 1; i < numbers.size(); ++i) numbers[i] = static_cast<uint16_t>(100 + i);
    show_register(numbers, 0);
    draw_page(10);
    highlight_row(14, 4);
    set_text_position(6 + 4, 32);
    std::string screen = headless_screen();
    headless_push_keys({'?', 'x', '0'});
    EXPECT_EQ(escape_menu(LoopView{10, 14, 4, nullptr, ""}), MENU_STAY);
    EXPECT_EQ(headless_screen().substr(0, 24 * 81), screen.substr(0, 24 * 81));
    EXPECT_EQ(cells(6, 6, 4), "0110");
    expect_highlighted(10, 6, 5);
}

TEST(EscapeMenu, PrintFromHiliteOnTheNewEntryRowStartsAboveIt) {
    const struct {
        std::vector<int> keys;
        const char* entries;
        const char* first_row;
    } cases[] = {
        {{'2', '1', 'g', 'x'},
         "Number of Entries: 1\n",
         "    0102 | X |    2000.00- |     525.05- |    1525.05- | Car"},
        {{'p', '2', 'G', 'x'},
         "Number of Entries: 4\n",
         "         |   |     500.00+ |     500.00+ |     500.00+ | Opening"},
    };
    for (const auto& c : cases) {
        load_small_register();
        headless_reset();
        draw_page(0);
        // The new-entry row holds no entry to print, so printing from it begins at slot 3, check
        // 102, and counts one entry. The full list starts at slot 0 and counts four.
        highlight_row(4, 4);  // the new-entry row
        printer_use_memory();
        // After the two menu choices, 'g' answers that the printer is ready and 'x' declines the
        // form feed.
        headless_push_keys(c.keys);
        TextPosition before = get_text_position();
        EXPECT_EQ(escape_menu(view_at(4)), MENU_STAY);
        std::string job = printer_memory();
        EXPECT_NE(job.find(c.entries), std::string::npos) << job;
        std::string heading = "comments          \n";
        size_t at = job.find(heading);
        // Stops here when the heading is missing, because npos plus the heading's length would
        // wrap round to a small offset and compare the wrong text.
        ASSERT_NE(at, std::string::npos);
        EXPECT_EQ(job.compare(at + heading.size(), std::strlen(c.first_row), c.first_row), 0)
            << job.substr(at);
        expect_closed_cleanly(before);
    }
}

namespace {

// The hook takes no arguments, so the view it passes on has to live outside the test: top slot 0,
// with the deposit in slot 2 highlighted.
LoopView print_view{0, 2, 2, nullptr, ""};
int menu_on_print_view() {
    return escape_menu(print_view);
}

// The listing line of row 2, the deposit, and the summary's Last line.
std::string job_line(const std::string& job, const std::string& start) {
    size_t at = job.find(start);
    if (at == std::string::npos) return "";
    // The line end is not included. If no newline follows, the count is larger than what is left
    // and substr stops at the end of the job.
    return job.substr(at, job.find('\n', at) - at);
}

}  // namespace

// Space on a row and then Print before the row is left: the report counts
// the new mark in the balances (the row's, every later one and the
// summary's), as a save does, and leaving the row counts it only once.
TEST(EscapeMenu, PrintRightAfterAMarkCountsTheMarkInTheBalances) {
    const struct {
        std::vector<int> keys;  // in the deposit's amount field, up to an extended key
        const char* deposit;    // its listing line
        const char* last;       // the summary's Last line
        long after_balance;     // the last row's balance in cents once the row is left
    } cases[] = {
        {{' ', CODE_ESCAPE, '2', '2', 'g', 'x', 0},
         "         | X |    1000.00+ |    1474.95+ |    1474.95+ | Paycheck deposit, J",
         "Last:     $    525.05-       $    525.05-",
         -52505},
        // Unmarked again after the print: the balances go back.
        {{' ', CODE_ESCAPE, '2', '2', 'g', 'x', ' ', 0},
         "         | X |    1000.00+ |    1474.95+ |    1474.95+ | Paycheck deposit, J",
         "Last:     $    525.05-       $    525.05-",
         -152505},
        {{' ', '.', CODE_ESCAPE, '2', '2', 'g', 'x', 0},
         "         | X |    1000.00+ |    1474.95+ |    1474.95+ | Paycheck deposit, J",
         "Last:     $    525.05-       $    525.05-",
         -52505},
    };
    // The hook is global, so the old one is put back after the loop. The loop has just EXPECT
    // checks, which do not leave the test early and so cannot skip that step.
    int (*hook)() = escape_menu_hook;
    escape_menu_hook = menu_on_print_view;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys.size());
        // Loaded afresh for each case, since the mark changes the balances in reg. Marking the
        // deposit turns its balance from 474.95 into 1474.95, and that of check 102 from -1525.05
        // into -525.05.
        load_small_register();
        headless_reset();
        draw_page(0);
        highlight_row(2, 2);
        set_text_position(8, 32);
        printer_use_memory();
        headless_push_keys(c.keys);
        headless_push_keys({SCAN_DOWN});
        // The editor handles the space, opens the menu through the hook on Escape, and returns at
        // the extended key once the print is done.
        EXPECT_EQ(edit_row_amount(2), EDIT_KEY_MARKED);
        std::string job = printer_memory();
        EXPECT_EQ(job_line(job, "         | X |    1000.00+"), c.deposit) << job;
        EXPECT_EQ(job_line(job, "Last:"), c.last) << job;
        // A later row must carry the mark too: its balance now equals its total. Counting the mark
        // twice would print 474.95+ here.
        EXPECT_NE(job.find("    0102 | X |    2000.00- |     525.05- |     525.05- |"),
                  std::string::npos)
            << job;
        const Money& b = reg.slots[3].balance;
        // Money keeps its sign apart from the amount, so '-', 525 and 5 become -52505.
        long cents = (b.sign == '-' ? -1 : 1) * (static_cast<long>(b.dollars) * 100 + b.cents);
        EXPECT_EQ(cents, c.after_balance);
        EXPECT_EQ(headless_keys_left(), 1);  // the scan code, for the navigation
    }
    escape_menu_hook = hook;
}
