/*
 * Exercises the register's arithmetic and check numbering: running totals, balances of marked
 * rows, and the shifting of check numbers when a row changes kind. A typical test lists its rows,
 * has them loaded with their figures filled in, changes a row, calls the operation and compares
 * the slots after it. The register, the active-file flag and the entry settings are globals shared
 * by the tests, so a test must build or clear what it relies on before it acts. Several tests put
 * odd values just past the last row to show that an operation stops there.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "register/register.h"
#include "support/money_check.h"
#include "support/register_builder.h"

namespace {

// Total and balance have no field here because build derives them from amount and mark. Number 0
// stands for a row without a check number, and a blank mark keeps the amount out of the balance.
struct Row {
    uint16_t number;
    char mark;
    char sign;
    uint32_t dollars;
    uint16_t cents;
};

// Loads rows 0.. into a fresh first file and brings every total and balance
// in line the way the editors do, through the operations under test.
void build(const std::vector<Row>& rows, uint8_t active, int entry_count) {
    TestRegister wanted;
    wanted.active = active != 0;
    // The count is passed separately from the rows, because in an active file it leaves out the
    // new-entry row (two rows, count 1), and because a test may load a row beyond the last one on
    // purpose.
    wanted.entry_count = entry_count;
    for (const Row& r : rows)
        wanted.rows.push_back({r.number, r.mark, make_money(r.sign, r.dollars, r.cents)});
    build_register(wanted);
}

// Both ends are included, so numbers(1, 5) gives five values.
std::vector<uint16_t> numbers(int from, int to) {
    std::vector<uint16_t> out;
    for (int i = from; i <= to; ++i) out.push_back(reg.slots[i].number);
    return out;
}

// Tests switch the global active flag, and last_row depends on it, so it is put back to 1 after
// each test. The register's own contents are left as they are.
class RegisterTest : public ::testing::Test {
  protected:
    void TearDown() override { is_active_file = 1; }
};

TEST_F(RegisterTest, ClearAndResetForLoad) {
    reg.slots[7].number = 12;
    reg.slots[7].amount = make_money('+', 3, 4);
    std::strcpy(reg.last_date, "06/16/90");
    reg.entry_count = 9;
    clear_register();
    EXPECT_EQ(reg.entry_count, 0);
    EXPECT_EQ(reg.slots[7].number, 0);
    EXPECT_EQ(reg.slots[7].amount.dollars, 0u);
    EXPECT_EQ(reg.slots[501].comment[0], '\0');
    EXPECT_EQ(reg.last_date[0], '\0');

    reg.slots[3].number = 44;
    reg.slots[3].amount.dollars = 8;
    std::strcpy(reg.last_date, "06/16/90");
    std::strcpy(reg.last_time, "09:05:07");
    confirm_entry = 0;
    show_mode = 0;
    reset_register_for_load();
    EXPECT_EQ(confirm_entry, 1);
    EXPECT_EQ(show_mode, 1);
    EXPECT_EQ(reg.last_date[0], '\0');
    EXPECT_EQ(reg.last_time[0], '\0');
    EXPECT_EQ(reg.slots[0].amount.sign, '+');
    // Row 0 differs from the rest: its amount defaults to '+', while later rows default to '-'.
    // The sample covers the first ordinary row, a row with data, and the two highest slots used
    // here.
    for (int i : {1, 3, 500, 501}) {
        EXPECT_EQ(reg.slots[i].mark, ' ');
        EXPECT_EQ(reg.slots[i].amount.sign, '-');
        EXPECT_EQ(reg.slots[i].total.sign, '+');
        EXPECT_EQ(reg.slots[i].balance.sign, '+');
    }
    // only the defaults are reset; other fields stay as they were
    EXPECT_EQ(reg.slots[3].number, 44);
    EXPECT_EQ(reg.slots[3].amount.dollars, 8u);
}

// A closed file ends at entry_count - 1, an active one at entry_count, because its new-entry row
// follows the counted entries. An empty closed file therefore gives -1, which an unsigned result
// could not express.
TEST_F(RegisterTest, LastRowIsSigned) {
    clear_register();
    is_active_file = 0;
    EXPECT_EQ(last_row(), -1);
    reg.entry_count = 500;
    EXPECT_EQ(last_row(), 499);
    is_active_file = 1;
    reg.entry_count = 1;
    EXPECT_EQ(last_row(), 1);
}

// A check of 25.05 typed on the new-entry row of a fresh 500.00 account.
TEST_F(RegisterTest, CheckOnNewEntryRow) {
    build({{0, 'X', '+', 500, 0}, {101, ' ', '+', 0, 0}}, 1, 1);
    Entry& r1 = reg.slots[1];
    r1.amount = make_money('-', 25, 5);
    accumulate_row(TOTAL_COLUMN, 1);
    // Row 1 is unmarked, so its balance is simply that of row 0. Both figures of row 1 must be
    // final before ready_next_row, which carries them into row 2: total 500.00 - 25.05 = 474.95,
    // balance still 500.00.
    r1.balance = reg.slots[0].balance;
    ready_next_row(1, true);
    EXPECT_MONEY(r1.total, '+', 474, 95);
    EXPECT_MONEY(r1.balance, '+', 500, 0);
    const Entry& r2 = reg.slots[2];
    EXPECT_EQ(r1.number, 101);
    EXPECT_EQ(r2.number, 102);
    EXPECT_EQ(r2.mark, ' ');
    EXPECT_MONEY(r2.amount, '+', 0, 0);
    EXPECT_MONEY(r2.total, '+', 474, 95);
    EXPECT_MONEY(r2.balance, '+', 500, 0);
    EXPECT_EQ(r2.comment[0], '\0');
    EXPECT_EQ(reg.entry_count, 1);  // the main loop raises it
}

TEST_F(RegisterTest, ReadyNextRowNumbers) {
    struct Case {
        uint16_t number;
        bool is_check;
        char sign;
        uint16_t want_row, want_next;
    };
    // clang-format off
    const Case cases[] = {
        {102, false, '+', 0, 102},  // deposit gives up the pending number
        {102, false, '-', 0, 102},  // cash withdrawal likewise
        {102, true, '-', 102, 103},
        {9999, true, '-', 9999, 0},  // after 9999 comes none
        {0, true, '-', 0, 1},
    };
    // clang-format on
    for (const Case& c : cases) {
        build({{0, ' ', '+', 10, 0}, {c.number, ' ', c.sign, 1, 0}}, 1, 1);
        // Stale content in the next slot shows that the comment and mark are wiped and not just
        // assumed blank.
        std::strcpy(reg.slots[2].comment, "left over");
        reg.slots[2].mark = 'O';
        ready_next_row(1, c.is_check);
        EXPECT_EQ(reg.slots[1].number, c.want_row) << c.number;
        EXPECT_EQ(reg.slots[2].number, c.want_next) << c.number;
        EXPECT_EQ(reg.slots[2].mark, ' ');
        EXPECT_EQ(reg.slots[2].comment[0], '\0');
    }
}

// In a closed file row 2 is a stored entry and not a blank to prepare, so the call must leave its
// number and mark alone.
TEST_F(RegisterTest, ReadyNextRowOnlyInActiveFile) {
    build({{0, ' ', '+', 10, 0}, {5, ' ', '-', 1, 0}, {77, 'O', '+', 3, 0}}, 0, 3);
    ready_next_row(1, true);
    EXPECT_EQ(reg.slots[2].number, 77);
    EXPECT_EQ(reg.slots[2].mark, 'O');
}

// Ten rows; row 3 is a deposit of 100.00, each other row a check of 1.00.
void build_ten(char mark3, char sign3) {
    std::vector<Row> rows{{0, 'O', '+', 1000, 0}};
    for (int i = 1; i <= 10; ++i) rows.push_back({0, ' ', '-', 1, 0});
    rows[3] = {0, mark3, sign3, 100, 0};
    build(rows, 0, 11);
}

// Moving between blank and a mark adds the row's amount to the balances below it or takes it out;
// totals ignore marks. Marking the 100.00 deposit lifts later balances from 1000.00 to 1100.00,
// and marking a 100.00 check lowers them to 900.00.
TEST_F(RegisterTest, MarkChangeMovesLaterBalancesOnly) {
    struct Case {
        char sign;
        char new_mark;
        char old_mark;
        int delta_dollars;  // change of every later balance
    };
    // clang-format off
    const Case cases[] = {
        {'+', 'X', ' ', 100},
        {'+', 'O', ' ', 100},
        {'+', ' ', 'X', -100},
        {'-', 'X', ' ', -100},
        {'-', ' ', 'O', 100},
    };
    // clang-format on
    for (const Case& c : cases) {
        build_ten(c.old_mark, c.sign);
        Entry before[12];
        std::memcpy(before, reg.slots, sizeof before);
        reg.slots[3].mark = c.new_mark;
        // The caller sets the changed row's own balance first; apply_mark_change then deals with
        // the rows after it. The recomputation further down also starts from this balance.
        reg.slots[3].balance = c.new_mark == ' '
                                   ? reg.slots[2].balance
                                   : add_money(reg.slots[2].balance, reg.slots[3].amount);
        apply_mark_change(3);
        for (int j = 0; j <= 10; ++j) {
            EXPECT_TRUE(money_equal(reg.slots[j].total, before[j].total)) << j;
            if (j < 3) {
                EXPECT_TRUE(money_equal(reg.slots[j].balance, before[j].balance)) << j;
            }
        }
        for (int j = 4; j <= 10; ++j) {
            // Comparing whole dollars is enough because every amount in these rows has zero cents.
            int64_t was =
                (before[j].balance.sign == '-' ? -1 : 1) * int64_t(before[j].balance.dollars);
            int64_t now =
                (reg.slots[j].balance.sign == '-' ? -1 : 1) * int64_t(reg.slots[j].balance.dollars);
            EXPECT_EQ(now - was, c.delta_dollars) << c.sign << c.new_mark << " row " << j;
        }
        // and the in-place result agrees with a full recomputation
        Entry shifted[12];
        std::memcpy(shifted, reg.slots, sizeof shifted);
        recompute_balances_after(3);
        for (int j = 4; j <= 10; ++j)
            EXPECT_TRUE(money_equal(reg.slots[j].balance, shifted[j].balance)) << j;
    }
}

// With a count of 2 in an active file, row 2 is the last row, so there is no later balance to
// move. The 9.00 in row 3 would change if the loop ran too far.
TEST_F(RegisterTest, MarkChangeOnNewEntryRowDoesNothing) {
    build({{0, ' ', '+', 10, 0}, {1, ' ', '-', 1, 0}, {2, ' ', '+', 0, 0}}, 1, 2);
    reg.slots[3].balance = make_money('+', 9, 0);  // beyond last_row
    Money b2 = reg.slots[2].balance;
    reg.slots[2].mark = 'X';
    apply_mark_change(2);
    EXPECT_TRUE(money_equal(reg.slots[2].balance, b2));
    EXPECT_MONEY(reg.slots[3].balance, '+', 9, 0);
}

// Raising -30.00 by 30.00 is expected to give zero with its '-' kept, and the sign turns only once
// zero is passed: 30.01 gives +0.01. Lowering by the same amount must return to -30.00 from either
// result.
TEST_F(RegisterTest, RaisedBalanceKeepsSignAtZero) {
    struct Case {
        uint16_t cents;
        Money want;
    };
    const Case cases[] = {{0, {'-', 0, 0}}, {1, {'+', 0, 1}}};
    for (const Case& c : cases) {
        build({{0, ' ', '+', 0, 0}, {0, ' ', '+', 30, c.cents}, {0, ' ', '-', 1, 0}}, 0, 3);
        reg.slots[2].balance = make_money('-', 30, 0);
        raise_later_balances(1);
        EXPECT_TRUE(money_equal(reg.slots[2].balance, c.want)) << show(reg.slots[2].balance);
        lower_later_balances(1);
        EXPECT_MONEY(reg.slots[2].balance, '-', 30, 0);
    }
}

// The same rule in a running total: 0.00 - 5.25 + 5.25 ends as minus zero, and adding a zero
// amount on row 3 carries that sign on.
TEST_F(RegisterTest, TotalBackToZeroFromBelowIsMinusZero) {
    build({{0, ' ', '+', 0, 0}, {0, ' ', '-', 5, 25}, {0, ' ', '+', 5, 25}, {0, ' ', '+', 0, 0}}, 0,
          4);
    EXPECT_MONEY(reg.slots[1].total, '-', 5, 25);
    EXPECT_MONEY(reg.slots[2].total, '-', 0, 0);
    EXPECT_MONEY(reg.slots[3].total, '-', 0, 0);
}

// A count of 3 in a closed file makes row 2 the last. Row 1 is recalculated by hand (100.00 -
// 15.00 = 85.00), then apply_row_change carries it on: row 2's total becomes 65.00, while its
// balance stays 85.00 because it is unmarked. The result is false since row 1 had no number and is
// still no check.
TEST_F(RegisterTest, RecomputeStopsAtLastRow) {
    build({{0, 'O', '+', 100, 0}, {0, 'X', '-', 10, 0}, {0, ' ', '-', 20, 0}, {0, 'X', '+', 0, 50}},
          0, 3);
    reg.slots[3].total = make_money('+', 1, 1);
    reg.slots[3].balance = make_money('+', 2, 2);
    reg.slots[1].amount = make_money('-', 15, 0);
    accumulate_row(TOTAL_COLUMN, 1);
    accumulate_row(BALANCE_COLUMN, 1);
    EXPECT_FALSE(apply_row_change(1, false));
    EXPECT_MONEY(reg.slots[1].total, '+', 85, 0);
    EXPECT_MONEY(reg.slots[2].total, '+', 65, 0);
    EXPECT_MONEY(reg.slots[1].balance, '+', 85, 0);
    EXPECT_MONEY(reg.slots[2].balance, '+', 85, 0);
    EXPECT_MONEY(reg.slots[3].total, '+', 1, 1);
    EXPECT_MONEY(reg.slots[3].balance, '+', 2, 2);
}

// A row that becomes a check takes the number after the nearest earlier one, or the next later
// number if none precedes it. Later numbers move only while they run on from it: after 101 the row
// gets 102, so 102, 103, 104 become 103, 104, 105, but 105 after a gap stays. Removing a number
// pulls the run down likewise, skipping rows with 0. A number pushed past 9999 becomes 0.
TEST_F(RegisterTest, ApplyRowChangeRenumbers) {
    struct Case {
        std::vector<uint16_t> before;  // rows 1..5
        int row;
        bool is_check;
        std::vector<uint16_t> after;
        bool changed;
    };
    const Case cases[] = {
        {{101, 0, 102, 103, 104}, 2, true, {101, 102, 103, 104, 105}, true},
        {{101, 0, 105, 106, 107}, 2, true, {101, 102, 105, 106, 107}, true},
        {{0, 0, 500, 501, 502}, 2, true, {0, 500, 501, 502, 503}, true},
        {{101, 102, 103, 0, 104}, 2, false, {101, 0, 102, 0, 103}, true},
        {{101, 102, 103, 0, 110}, 2, false, {101, 0, 102, 0, 110}, true},
        {{0, 0, 0, 0, 0}, 3, true, {0, 0, 0, 0, 0}, true},
        {{101, 0, 9998, 9999, 0}, 2, true, {101, 102, 9998, 9999, 0}, true},
        {{9998, 0, 9999, 0, 0}, 2, true, {9998, 9999, 0, 0, 0}, true},
        {{101, 102, 103, 0, 0}, 2, true, {101, 102, 103, 0, 0}, false},
        {{101, 0, 102, 0, 0}, 2, false, {101, 0, 102, 0, 0}, false},
    };
    for (const Case& c : cases) {
        std::vector<Row> rows{{0, ' ', '+', 100, 0}};
        for (uint16_t n : c.before) rows.push_back({n, ' ', '-', 1, 0});
        build(rows, 0, 6);
        bool changed = apply_row_change(c.row, c.is_check);
        EXPECT_EQ(numbers(1, 5), c.after) << "row " << c.row << " first " << c.before[0];
        // The result tells whether the row changed between check and non-check, not whether a
        // number differs: with all rows at 0 there is no number to take, yet it is true.
        EXPECT_EQ(changed, c.changed);
        EXPECT_EQ(reg.slots[0].number, 0);
    }
}

// The run is followed by old numbers and rewritten from first. With 150, 151, 0, 152, 160 and
// first 200, the rows become 200, 201, 0, 202, 160: the 0 is passed over, and 160 ends the run
// because 153 was due.
TEST_F(RegisterTest, RenumberChecksFrom) {
    struct Case {
        std::vector<uint16_t> before;  // rows 1..8
        int row;
        uint16_t first;
        std::vector<uint16_t> after;
    };
    const Case cases[] = {
        {{1, 2, 3, 150, 151, 0, 152, 160}, 4, 200, {1, 2, 3, 200, 201, 0, 202, 160}},
        {{0, 0, 0, 9999, 10000, 0, 0, 0}, 4, 9999, {0, 0, 0, 9999, 10000, 0, 0, 0}},
        // no wrap at 10000
        {{0, 0, 0, 5, 6, 7, 0, 9}, 4, 9998, {0, 0, 0, 9998, 9999, 10000, 0, 9}},
        // 16-bit numbers: past 65535 the run continues at 0
        {{0, 0, 0, 1, 2, 3, 4, 0}, 4, 65534, {0, 0, 0, 65534, 65535, 0, 1, 0}},
        // the row's own old number defines the run, even when it was 0
        {{0, 0, 0, 0, 1, 2, 0, 0}, 4, 40, {0, 0, 0, 40, 41, 42, 0, 0}},
    };
    for (const Case& c : cases) {
        std::vector<Row> rows{{0, ' ', '+', 100, 0}};
        for (uint16_t n : c.before) rows.push_back({n, ' ', '-', 1, 0});
        build(rows, 0, 9);
        renumber_checks_from(c.row, c.first);
        EXPECT_EQ(numbers(1, 8), c.after) << "first " << c.first;
    }
}

TEST_F(RegisterTest, CarryOverUpdateOfLaterFile) {
    // A later file: row 0 carries total, balance and the last check number.
    build({{100, ' ', '+', 0, 0},
           {101, 'O', '-', 10, 0},
           {0, ' ', '+', 5, 0},
           {102, 'X', '-', 1, 50},
           {103, ' ', '+', 0, 0}},
          1, 4);
    // Row 0's figures are set after the build because its amount is 0.00 and could not produce
    // them. Both recomputations start from these stored values: the total goes 200.00, 190.00,
    // 195.00, 193.50, and the balance 150.00, 140.00, 140.00, 138.50, skipping the unmarked
    // deposit.
    reg.slots[0].total = make_money('+', 200, 0);
    reg.slots[0].balance = make_money('+', 150, 0);
    recompute_totals_after(0);
    recompute_balances_after(0);
    // Starting at row 0 renumbers the carried number too, so 100 becomes 120 and the checks after
    // it follow as 121, 122 and 123.
    renumber_checks_from(0, 120);
    EXPECT_EQ(numbers(0, 4), (std::vector<uint16_t>{120, 121, 0, 122, 123}));
    EXPECT_MONEY(reg.slots[4].total, '+', 193, 50);
    EXPECT_MONEY(reg.slots[4].balance, '+', 138, 50);
    EXPECT_MONEY(reg.slots[2].balance, '+', 140, 0);
}

}  // namespace
