#include "editing/navigation.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/headless.h"
#include "register/register.h"
#include "screen/screen.h"
#include "support/child_run.h"
#include "support/money_check.h"
#include "support/register_builder.h"
#include "support/test_support.h"

namespace {

struct Txn {
    uint16_t number;
    char mark;
    char sign;
    uint32_t dollars;
    uint16_t cents;
};

// A first file with an opening balance of +1000.00 and the given
// transactions in slots 1..; the active file also gets its new-entry row,
// carrying the pending check number. Comments name the slot ("row 3") so
// that moved rows can be recognised.
void build(const std::vector<Txn>& txns, uint8_t active, uint16_t pending = 0) {
    TestRegister wanted = lone_file();
    wanted.active = active != 0;
    // Slot 0 is unmarked, so its 1000.00 counts in the total and not in the balance; with unmarked
    // checks after it, the balance column stays at 0.00.
    wanted.rows.push_back({0, ' ', make_money('+', 1000, 0)});
    for (size_t i = 0; i < txns.size(); ++i)
        wanted.rows.push_back({txns[i].number, txns[i].mark,
                               make_money(txns[i].sign, txns[i].dollars, txns[i].cents),
                               "row " + std::to_string(i + 1)});
    if (active) wanted.rows.push_back({pending, ' ', make_money('+', 0, 0)});
    build_register(wanted);
    // Set on every build, so a test starts with confirmation off and balances, not comments, in
    // the last column.
    confirm_entry = 0;
    show_mode = 1;
}

// n unmarked checks numbered from first, of 10+i dollars and i cents.
std::vector<Txn> checks(int n, uint16_t first = 101) {
    std::vector<Txn> out;
    for (int i = 0; i < n; ++i) {
        // checks(3) gives 0101 for -10.00, 0102 for -11.01 and 0103 for -12.02. The distinct
        // amounts make a missing row show in the sums, and cents wrap at 100 to stay in range: i =
        // 100 gives 110.00.
        out.push_back({static_cast<uint16_t>(first + i), ' ', '-', static_cast<uint32_t>(10 + i),
                       static_cast<uint16_t>(i % 100)});
    }
    return out;
}

// The first broken total or balance, or "" when every row adds up.
std::string broken_invariant() {
    // Row 0 has no row before it and is where the sums start, so the check begins at row 1. The
    // total takes in each amount, the balance only those with a mark: after 1000.00 and 0.00, a
    // check of 10.00 gives 990.00 and 0.00 unmarked, but 990.00 and -10.00 when marked X.
    for (int i = 1; i <= last_row(); ++i) {
        const Entry& e = reg.slots[i];
        Money total = add_money(reg.slots[i - 1].total, e.amount);
        Money balance = e.mark == ' ' ? reg.slots[i - 1].balance
                                      : add_money(reg.slots[i - 1].balance, e.amount);
        if (!money_equal(e.total, total))
            return "total of row " + std::to_string(i) + " " + show(e.total);
        if (!money_equal(e.balance, balance))
            return "balance of row " + std::to_string(i) + " " + show(e.balance);
    }
    return "";
}

// Compares field by field, unlike the memcmp in the refusal tests: bytes after a comment's
// terminator may differ. strncmp also stops at the array's end, should there be no terminator.
bool same_entry(const Entry& a, const Entry& b) {
    return a.number == b.number && a.mark == b.mark && money_equal(a.amount, b.amount) &&
           money_equal(a.total, b.total) && money_equal(a.balance, b.balance) &&
           std::strncmp(a.comment, b.comment, sizeof a.comment) == 0;
}

std::vector<uint16_t> numbers(int from, int to) {
    std::vector<uint16_t> out;
    for (int i = from; i <= to; ++i) out.push_back(reg.slots[i].number);
    return out;
}

std::string cells(int row, int col, int width) {
    return headless_row(row).substr(static_cast<size_t>(col - 1), static_cast<size_t>(width));
}

class NavigationTest : public ::testing::Test {
  protected:
    void SetUp() override {
        headless_reset();
        draw_screen_frame();
    }
    void TearDown() override {
        // These globals outlive the fixture, so values left by one test would otherwise reach the
        // next.
        is_active_file = 1;
        confirm_entry = 1;
        show_mode = 1;
    }
    // The list starts with the bare scan code, without the 0 that precedes an extended key
    // elsewhere; a later extended key in the same list needs its 0. The view's screen row goes in
    // as 0 whatever the highlight, so the returned value shows what the handler made of it.
    int press(std::vector<int> keys) {
        headless_push_keys(keys);
        LoopView view{top, current, 0, nullptr, ""};
        handle_function_key(view);
        top = view.top_index;
        current = view.current_index;
        return view.screen_row;
    }
    int top = 0;
    int current = 0;
};

// ---- moving the highlight ----

enum ScreenAfter { PAGE_OF_NEW_TOP, SCROLLED };

// top and current are the state before the key, the want_ fields the state after it. A SCROLLED
// case skips the comparison with a freshly drawn page, because the line a scroll frees need not be
// filled yet.
struct MoveCase {
    const char* name;
    uint8_t active;
    int transactions;
    int top, current;
    int scan;
    int want_top, want_current;
    ScreenAfter screen;
};

class MoveTest : public NavigationTest, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(MoveTest, MovesHighlightAndPage) {
    const MoveCase& c = GetParam();
    build(checks(c.transactions), c.active, static_cast<uint16_t>(101 + c.transactions));
    top = c.top;
    current = c.current;
    draw_page(top);

    int s = press({c.scan});

    EXPECT_EQ(top, c.want_top);
    EXPECT_EQ(current, c.want_current);
    EXPECT_EQ(s, c.want_current - c.want_top);
    if (c.screen == PAGE_OF_NEW_TOP) {
        // Whatever was drawn, the rows on screen must be those of the new page.
        std::string shown = headless_screen();
        draw_page(c.want_top);
        EXPECT_EQ(shown, headless_screen());
    }
}

// A page key moves top and highlight by 18. PgDnByPage goes from 0 and 5 to 18 and 23; from 15 the
// highlight would reach 33 and stops at 30. On the last page 13 + 18 is beyond row 30, so top
// stays and the highlight goes to the last row, while a last row of exactly 36 does become the top
// of its own page. PgUp from top 10 would pass row 0 and acts as Home, but from top 18 it lands on
// 0 and the highlight keeps its place, 20 to 2.
INSTANTIATE_TEST_SUITE_P(
    Keys, MoveTest,
    ::testing::Values(
        // An active file with 29 transactions: last row 30.
        MoveCase{"UpOnRowZero", 1, 29, 0, 0, SCAN_UP, 0, 0, PAGE_OF_NEW_TOP},
        MoveCase{"DownOnLastRow", 1, 29, 13, 30, SCAN_DOWN, 13, 30, PAGE_OF_NEW_TOP},
        MoveCase{"DownWithinPage", 1, 29, 0, 4, SCAN_DOWN, 0, 5, PAGE_OF_NEW_TOP},
        MoveCase{"UpWithinPage", 1, 29, 0, 4, SCAN_UP, 0, 3, PAGE_OF_NEW_TOP},
        MoveCase{"DownFromScreenRow17", 1, 29, 0, 17, SCAN_DOWN, 1, 18, SCROLLED},
        MoveCase{"UpFromScreenRow0", 1, 29, 5, 5, SCAN_UP, 4, 4, SCROLLED},
        MoveCase{"EndFromTopPage", 1, 29, 0, 3, SCAN_END, 13, 30, PAGE_OF_NEW_TOP},
        MoveCase{"EndOnLastPage", 1, 29, 13, 20, SCAN_END, 13, 30, PAGE_OF_NEW_TOP},
        MoveCase{"HomeFromLastPage", 1, 29, 13, 30, SCAN_HOME, 0, 0, PAGE_OF_NEW_TOP},
        MoveCase{"HomeOnFirstPage", 1, 29, 0, 9, SCAN_HOME, 0, 0, PAGE_OF_NEW_TOP},
        MoveCase{"PgUpInFirstPageIsHome", 1, 29, 10, 15, SCAN_PGUP, 0, 0, PAGE_OF_NEW_TOP},
        MoveCase{"PgUpAtTopIsHome", 1, 29, 0, 7, SCAN_PGUP, 0, 0, PAGE_OF_NEW_TOP},
        MoveCase{"PgDnByPage", 1, 29, 0, 5, SCAN_PGDN, 18, 23, PAGE_OF_NEW_TOP},
        MoveCase{"PgDnStopsAtLastRow", 1, 29, 0, 15, SCAN_PGDN, 18, 30, PAGE_OF_NEW_TOP},
        MoveCase{"PgDnOnLastPage", 1, 29, 13, 20, SCAN_PGDN, 13, 30, PAGE_OF_NEW_TOP},
        MoveCase{"UnknownScanCode", 1, 29, 0, 5, 0x3B, 0, 5, PAGE_OF_NEW_TOP},
        // Last row 36: the row after the page is the last row.
        MoveCase{"PgDnOntoLoneLastRow", 1, 35, 18, 20, SCAN_PGDN, 36, 36, PAGE_OF_NEW_TOP},
        // Last row 59.
        MoveCase{"PgUpByPage", 1, 58, 40, 45, SCAN_PGUP, 22, 27, PAGE_OF_NEW_TOP},
        MoveCase{"PgUpToExactlyTop0", 1, 58, 18, 20, SCAN_PGUP, 0, 2, PAGE_OF_NEW_TOP},
        // A closed file of 30 transactions: last row 30 is a transaction.
        MoveCase{"EndInClosedFile", 0, 30, 0, 0, SCAN_END, 13, 30, PAGE_OF_NEW_TOP},
        MoveCase{"DownOnLastRowOfClosedFile", 0, 30, 13, 30, SCAN_DOWN, 13, 30, PAGE_OF_NEW_TOP}),
    [](const ::testing::TestParamInfo<MoveCase>& test) { return std::string(test.param.name); });

TEST_F(NavigationTest, DownFromLastScreenRowScrollsAndLeavesBottomLineBlank) {
    build(checks(29), 1, 130);
    draw_page(0);
    std::string line7 = headless_row(7);
    current = 17;

    press({SCAN_DOWN});

    EXPECT_EQ(headless_row(6), line7);
    // Only columns 2 to 79 are cleared; the frame in columns 1 and 80 has to stay. Row 18, now
    // highlighted, is not yet drawn when the handler returns.
    for (int col = 2; col <= 79; ++col) {
        EXPECT_EQ(cell_char(23, col), ' ') << col;
        EXPECT_EQ(cell_attr(23, col), 0) << col;
    }
    EXPECT_EQ(cell_char(23, 1), static_cast<unsigned char>(BOX_DV));
    EXPECT_EQ(cell_char(23, 80), static_cast<unsigned char>(BOX_DV));
}

TEST_F(NavigationTest, KeysTypedAheadAreDropped) {
    build(checks(29), 1, 130);
    current = 4;

    // Had the queued keys been obeyed, End would have taken the highlight to row 30. Only the
    // first Down counts, and the five codes after it are thrown away.
    press({SCAN_DOWN, 0, SCAN_DOWN, 'a', 0, SCAN_END});

    EXPECT_EQ(current, 5);
    EXPECT_EQ(headless_keys_left(), 0);
}

// ---- F9 and F10 ----

TEST_F(NavigationTest, F9SwitchesLastColumnAndKeepsHighlightColours) {
    build(checks(10), 1, 111);
    draw_page(0);
    highlight_row(3, 3);
    current = 3;

    press({SCAN_F9});
    ASSERT_EQ(show_mode, 0);
    EXPECT_EQ(cells(9, 61, 19), "row 3              ");
    EXPECT_EQ(cells(10, 61, 19), "row 4              ");
    for (int col = 61; col <= 79; ++col) {
        EXPECT_EQ(cell_attr(9, col), 0x70) << col;
        EXPECT_EQ(cell_attr(10, col), 0x07) << col;
    }

    press({SCAN_F9});
    ASSERT_EQ(show_mode, 1);
    // Row 3's balance is +0.00: the opening row and the checks are unmarked.
    EXPECT_EQ(cells(9, 61, 19), "           0.00+   ");
    for (int col = 61; col <= 79; ++col) EXPECT_EQ(cell_attr(9, col), 0x70) << col;
}

TEST_F(NavigationTest, F10TogglesConfirmation) {
    build(checks(3), 1, 104);
    current = 2;
    confirm_entry = 0;
    press({SCAN_F10});
    EXPECT_EQ(confirm_entry, 1);
    press({SCAN_F10});
    EXPECT_EQ(confirm_entry, 0);
}

// ---- Ins ----

TEST_F(NavigationTest, InsertOpensEmptyRowAndMovesTheRestDown) {
    build(checks(10), 1, 111);
    Register before;
    std::memcpy(&before, &reg, sizeof reg);
    current = 5;

    int s = press({SCAN_INS, 'y'});

    EXPECT_EQ(s, 5);
    EXPECT_EQ(current, 5);
    EXPECT_EQ(reg.entry_count, 12);
    const Entry& e = reg.slots[5];
    EXPECT_EQ(e.number, 0);
    EXPECT_EQ(e.mark, ' ');
    EXPECT_TRUE(money_equal(e.amount, make_money('+', 0, 0))) << show(e.amount);
    // An amount of zero changes no sum, so the empty row repeats the total and balance of row 4
    // and the rows below keep theirs.
    EXPECT_TRUE(money_equal(e.total, before.slots[4].total)) << show(e.total);
    EXPECT_TRUE(money_equal(e.balance, before.slots[4].balance)) << show(e.balance);
    EXPECT_STREQ(e.comment, "                   ");
    for (int i = 0; i <= 4; ++i) EXPECT_TRUE(same_entry(reg.slots[i], before.slots[i])) << i;
    for (int i = 6; i <= 12; ++i) EXPECT_TRUE(same_entry(reg.slots[i], before.slots[i - 1])) << i;
    EXPECT_EQ(broken_invariant(), "");
    // The page is redrawn: the empty row has no number, the next shows 0105.
    EXPECT_EQ(cells(11, 6, 4), "    ");
    EXPECT_EQ(cells(12, 6, 4), "0105");
    EXPECT_EQ(cells(25, 1, 79), std::string(79, ' '));
}

TEST_F(NavigationTest, InsertThenDeleteLeavesRegisterAsItWas) {
    build({{101, 'X', '-', 12, 34},
           {0, 'O', '+', 250, 0},
           {102, ' ', '-', 3, 5},
           {103, 'X', '-', 7, 0}},
          1, 104);
    Register before;
    std::memcpy(&before, &reg, sizeof reg);
    current = 2;

    press({SCAN_INS, 'y'});
    ASSERT_EQ(reg.entry_count, 6);
    // current is still 2, so Del hits the row just inserted. Its number is 0, so removing it must
    // not renumber 0102 and 0103.
    press({SCAN_DEL, 'y'});

    ASSERT_EQ(reg.entry_count, before.entry_count);
    for (int i = 0; i <= last_row(); ++i)
        EXPECT_TRUE(same_entry(reg.slots[i], before.slots[i])) << i;
}

struct RefusalCase {
    const char* name;
    int scan;
    uint8_t active;
    int current;  // -1: the last row
    int answer;
};

class RefusalTest : public NavigationTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(RefusalTest, ChangesNothing) {
    const RefusalCase& c = GetParam();
    build(checks(10), c.active, 111);
    // -1 is resolved only now, because the last row depends on active: 11, the new-entry row, in
    // an active file, and 10, a real transaction, in a closed one.
    current = c.current < 0 ? last_row() : c.current;
    draw_page(0);
    Register before;
    std::memcpy(&before, &reg, sizeof reg);

    press({c.scan, c.answer});

    EXPECT_EQ(std::memcmp(&before, &reg, sizeof reg), 0);
    EXPECT_EQ(cells(25, 1, 79), std::string(79, ' '));
    // The row is left in the normal colours, as the main loop drew it.
    EXPECT_EQ(cell_attr(current + 6, 26), 0x07);
}

// Ins and Del need an active file, a row that is neither row 0 nor the new-entry row, and a yes.
// Each case breaks one of these conditions and meets the others, so a failure points to a single
// check.
INSTANTIATE_TEST_SUITE_P(
    InsAndDel, RefusalTest,
    ::testing::Values(RefusalCase{"InsInClosedFile", SCAN_INS, 0, 4, 'y'},
                      RefusalCase{"InsOnRowZero", SCAN_INS, 1, 0, 'y'},
                      RefusalCase{"InsOnNewEntryRow", SCAN_INS, 1, -1, 'y'},
                      RefusalCase{"InsAnsweredNo", SCAN_INS, 1, 4, 'n'},
                      RefusalCase{"DelInClosedFile", SCAN_DEL, 0, 4, 'y'},
                      RefusalCase{"DelOnLastRowOfClosedFile", SCAN_DEL, 0, -1, 'y'},
                      RefusalCase{"DelOnRowZero", SCAN_DEL, 1, 0, 'y'},
                      RefusalCase{"DelOnNewEntryRow", SCAN_DEL, 1, -1, 'y'},
                      RefusalCase{"DelAnsweredNo", SCAN_DEL, 1, 4, 'n'}),
    [](const ::testing::TestParamInfo<RefusalCase>& test) { return std::string(test.param.name); });

TEST_F(NavigationTest, InsertWithNoRoomLeftShowsNoticeAndInsertsNothing) {
    build(checks(498), 1, 599);
    // 498 checks and the new-entry row fill slots 1 to 499, the highest an insert may reach.
    ASSERT_EQ(reg.entry_count, 499);
    current = 5;

    // Ins comes with no answer, so the keys run out while the notice waits for one, and the screen
    // is taken there. The 'y' sent later serves as that key.
    std::vector<std::string> screen = screen_when_keys_run_out([&] { press({SCAN_INS}); });
    ASSERT_GE(screen.size(), 25u);
    EXPECT_EQ(screen[24].substr(0, 79),
              "  There is no room in this file for a new record.  Press any key to continue.  ");

    Register before;
    std::memcpy(&before, &reg, sizeof reg);
    press({SCAN_INS, 'y'});
    EXPECT_EQ(std::memcmp(&before, &reg, sizeof reg), 0);
}

TEST_F(NavigationTest, InsertIsAllowedUpToTheLastFreeSlot) {
    build(checks(497), 1, 598);
    current = 5;
    press({SCAN_INS, 'y'});
    EXPECT_EQ(reg.entry_count, 499);
    EXPECT_EQ(reg.slots[499].number, 598);  // the new-entry row, moved down
    EXPECT_EQ(broken_invariant(), "");
}

// ---- Del ----

TEST_F(NavigationTest, DeletingACheckRenumbersTheChecksAfterIt) {
    build(checks(7, 104), 1, 111);  // rows 1..7: 0104..0110, pending 0111
    Register before;
    std::memcpy(&before, &reg, sizeof reg);
    current = 2;  // 0105, -11.01

    press({SCAN_DEL, 'y'});

    EXPECT_EQ(reg.entry_count, 7);
    // 0106 to 0110 each drop by one, closing the gap, and so does the pending 0111, now 0110.
    EXPECT_EQ(numbers(1, 7), (std::vector<uint16_t>{104, 105, 106, 107, 108, 109, 110}));
    for (int i = 2; i <= 7; ++i) {
        // Taking out -11.01 raises each later total by 11.01. Old row 3 had 1000.00 - 10.00 -
        // 11.01 - 12.02 = 966.97; as row 2 it has 977.98.
        Money want = add_money(before.slots[i + 1].total, make_money('+', 11, 1));
        EXPECT_TRUE(money_equal(reg.slots[i].total, want)) << i << " " << show(reg.slots[i].total);
        EXPECT_STREQ(reg.slots[i].comment, before.slots[i + 1].comment) << i;
    }
    EXPECT_EQ(broken_invariant(), "");
    EXPECT_EQ(cells(8, 6, 4), "0105");  // the row that followed, redrawn
    EXPECT_EQ(cells(8, 61, 19), "           0.00+   ");
}

TEST_F(NavigationTest, DeletingAMarkedDepositLowersLaterTotalsAndBalances) {
    build({{101, 'X', '-', 10, 0},
           {102, ' ', '-', 20, 0},
           {0, 'X', '+', 100, 0},
           {103, 'X', '-', 30, 0},
           {104, ' ', '-', 40, 0},
           {0, 'O', '+', 5, 0}},
          1, 105);
    Register before;
    std::memcpy(&before, &reg, sizeof reg);
    current = 3;

    press({SCAN_DEL, 'y'});

    ASSERT_EQ(reg.entry_count, 6);
    // The deposit was marked, so it leaves both sums. Check 0103 had total 1040.00 and balance
    // 60.00, and should now have 940.00 and -40.00.
    Money minus100 = make_money('-', 100, 0);
    for (int i = 3; i <= 6; ++i) {
        const Entry& was = before.slots[i + 1];
        EXPECT_TRUE(money_equal(reg.slots[i].total, add_money(was.total, minus100)))
            << i << " " << show(reg.slots[i].total);
        EXPECT_TRUE(money_equal(reg.slots[i].balance, add_money(was.balance, minus100)))
            << i << " " << show(reg.slots[i].balance);
        EXPECT_EQ(reg.slots[i].number, was.number) << i;  // no check was deleted
        EXPECT_EQ(reg.slots[i].mark, was.mark) << i;
    }
    EXPECT_EQ(broken_invariant(), "");
}

TEST_F(NavigationTest, DeletingTheLastTransactionBringsUpTheNewEntryRow) {
    build(checks(3), 1, 104);
    current = 3;

    int s = press({SCAN_DEL, 'y'});

    EXPECT_EQ(s, 3);
    EXPECT_EQ(reg.entry_count, 3);
    // The highlight does not move: the new-entry row slides up into slot 3 and takes the deleted
    // number 0103 as pending.
    EXPECT_EQ(current, last_row());
    const Entry& e = reg.slots[3];
    EXPECT_EQ(e.number, 103);
    EXPECT_TRUE(money_equal(e.amount, make_money('+', 0, 0)));
    EXPECT_TRUE(money_equal(e.total, reg.slots[2].total));
    EXPECT_EQ(cells(9, 26, 11), "      0.00+");
    EXPECT_EQ(cells(9, 6, 4), "0103");
    EXPECT_EQ(cells(10, 6, 4), "    ");  // below the last row: an empty row
}

// ---- Left: the check number ----

TEST_F(NavigationTest, NewCheckNumberRenumbersTheRunAfterIt) {
    build(checks(10), 1, 111);  // 0101..0110
    draw_page(0);
    current = 5;  // 0105

    // Slot 5 becomes 0200 and the numbers count on from there, through slot 11, whose pending 0111
    // becomes 0206.
    press({SCAN_LEFT, '2', '0', '0', CODE_ENTER, 'y'});

    EXPECT_EQ(numbers(1, 11),
              (std::vector<uint16_t>{101, 102, 103, 104, 200, 201, 202, 203, 204, 205, 206}));
    EXPECT_EQ(cells(10, 6, 4), "0104");
    for (int i = 5; i <= 11; ++i) {
        char want[16];
        std::snprintf(want, sizeof want, "%04d", 195 + i);
        EXPECT_EQ(cells(i + 6, 6, 4), want) << i;
        EXPECT_EQ(cell_attr(i + 6, 6), 0x07) << i;
    }
}

TEST_F(NavigationTest, CancelledCheckNumberLeavesTheOldOne) {
    build(checks(10), 1, 111);
    draw_page(0);
    Register before;
    std::memcpy(&before, &reg, sizeof reg);
    current = 5;

    press({SCAN_LEFT, '2', CODE_ESCAPE});

    EXPECT_EQ(std::memcmp(&before, &reg, sizeof reg), 0);
    EXPECT_EQ(cells(11, 6, 5), "0105 ");
    EXPECT_EQ(cell_attr(11, 6), 0x70);
}

TEST_F(NavigationTest, LeftOnRowZeroDoesNothing) {
    build(checks(3), 1, 104);
    Register before;
    std::memcpy(&before, &reg, sizeof reg);
    current = 0;
    press({SCAN_LEFT, '5', CODE_ENTER, 'y'});
    EXPECT_EQ(std::memcmp(&before, &reg, sizeof reg), 0);
}

// ---- Right: the comment ----

TEST_F(NavigationTest, RightEditsTheCommentInPlace) {
    build(checks(10), 1, 111);
    draw_page(0);
    current = 4;  // comment "row 4"

    // Typing overwrites: "Rent" replaces the first four characters of "row 4", and the '4' stays.
    press({SCAN_RIGHT, 'R', 'e', 'n', 't', CODE_ENTER});

    EXPECT_STREQ(reg.slots[4].comment, "Rent4              ");
    // Redrawn highlighted, showing the balance again in BAL mode.
    EXPECT_EQ(cells(10, 61, 19), "           0.00+   ");
    EXPECT_EQ(cell_attr(10, 61), 0x70);
    EXPECT_EQ(cells(25, 1, 79), std::string(79, ' '));
}

TEST_F(NavigationTest, RightOnCarryOverRowOnlyShowsTheComment) {
    build(checks(3), 1, 104);
    std::strcpy(reg.prev_file, "checking.001");
    std::strcpy(reg.slots[0].comment, "Carry-over.");
    reg.slots[0].amount = make_money('+', 0, 0);
    draw_page(0);
    current = 0;

    std::vector<std::string> screen = screen_when_keys_run_out([&] { press({SCAN_RIGHT}); });
    ASSERT_GE(screen.size(), 25u);
    EXPECT_EQ(screen[5].substr(60, 19), "Carry-over.        ");

    // The wait for a key swallows what is typed; neither 'x' nor 'y' may end up in the comment,
    // and the balance column comes back.
    press({SCAN_RIGHT, 'x', 'y'});
    EXPECT_STREQ(reg.slots[0].comment, "Carry-over.");
    EXPECT_EQ(cells(6, 61, 19), "           0.00+   ");
}

}  // namespace
