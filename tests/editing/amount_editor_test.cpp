// The row editors on the headless console: keys in, Register and codes out.
#include "editing/amount_editor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/headless.h"
#include "prompt/edit_result.h"
#include "register/register.h"
#include "screen/screen.h"
#include "support/register_builder.h"
#include "support/test_support.h"

namespace {

Money m(char sign, uint32_t dollars, uint16_t cents) {
    return make_money(sign, dollars, cents);
}

// The sign is printed as stored and the cents are padded to two digits, so 25 dollars and 5 cents
// with '-' give "-25.05" and a zero amount still shows its sign, as in "+0.00".
std::string money_str(const Money& v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%c%lu.%02u", v.sign, static_cast<unsigned long>(v.dollars),
                  static_cast<unsigned>(v.cents));
    return buf;
}

// Runs the row editors against a four-row register on the headless console. Tests queue keys, call
// an editor, then compare its return code with the Register, the drawn cells and the keys left
// unread. Register and console are shared globals, so loops call SetUp() again to keep one case
// from reaching the next.
class AmountEditorTest : public ::testing::Test {
  protected:
    // Slot 0 opening +500.00 marked 'O'; slot 1 check 101 for 25.00;
    // slot 2 a deposit of 100.00; slot 3 the new-entry row numbered 102.
    void SetUp() override {
        console_start_headless();
        TestRegister wanted = lone_file();
        wanted.rows = {{0, 'O', m('+', 500, 0)},
                       {101, ' ', m('-', 25, 0)},
                       {0, ' ', m('+', 100, 0)},
                       {102, ' ', m('+', 0, 0)}};
        build_register(wanted);
        // With confirmation off, a completing key stores at once. Tests that need the question set
        // this to 1 after SetUp(), which would otherwise clear it again.
        confirm_entry = 0;
        draw_screen_frame();
        // Slot 0 lands on screen row 6, so slot n is read back from headless_row(6 + n).
        draw_page(0);
    }
    // Queues the keys before the editor starts, since the editor reads them until it has a reason
    // to return. Row 0 has its own editor; the other rows share edit_row_amount().
    int edit(int row, const std::vector<int>& keys) {
        highlight_row(row, row);
        headless_push_keys(keys);
        return row == 0 ? edit_opening_amount(0) : edit_row_amount(row);
    }
};

// A literal passed here ends at its first NUL, so the 0 that introduces a cursor key cannot be
// written in the string; tests append 0 and the scan code to the vector instead.
std::vector<int> typed(const std::string& s) {
    return std::vector<int>(s.begin(), s.end());
}

}  // namespace

// The completing key decides sign and number. Enter stores a check, which keeps 102 and passes 103
// to the next row; '+' or '=' stores a deposit and '-' or '*' a withdrawal, both with number 0, so
// 102 moves on to the next row.
TEST_F(AmountEditorTest, TypingOnTheNewEntryRow) {
    // Dollars hold seven digits, and an eighth pushes out the first: 12345678 becomes 2345678.
    // Cents fill from the tens, so ".5" is 50, and a third digit shifts them: ".234" ends as 34.
    // Backspace shifts right behind a zero, 50 to 05. "\x7f" empties both fields; its literal is
    // split before a digit because C++ would read that digit as part of the hex escape.
    struct Case {
        const char* keys;
        const char* amount;
        uint16_t number_here, number_next;
    } cases[] = {
        {"125.50\r", "-125.50", 102, 103},
        {"25.5\r", "-25.50", 102, 103},
        {"25.05\r", "-25.05", 102, 103},
        {"12345678\r", "-2345678.00", 102, 103},
        {"12345678\b\r", "-234567.00", 102, 103},
        {"7.50\b\r", "-7.05", 102, 103},
        {"7.50\b\b\r", "-7.00", 102, 103},
        {"78.\b\r", "-78.00", 102, 103},     // back to the dollars, digits kept
        {"78.\b\b9\r", "-79.00", 102, 103},  // then Backspace takes the 8
        {"1.234\r", "-1.34", 102, 103},
        {"99.99\x7f"
         "5\r",
         "-5.00", 102, 103},
        {"99\x7f.25\r", "-0.25", 102, 103},
        {"ab!5\r", "-5.00", 102, 103},
        {"5.\r", "-5.00", 102, 103},
        {"10+", "+10.00", 0, 102},
        {"10=", "+10.00", 0, 102},
        {"10-", "-10.00", 0, 102},
        {"10.5*", "-10.50", 0, 102},
        {"3.1+", "+3.10", 0, 102},
        {"12\n3\r", "-123.00", 102, 103},  // line feed is not Enter
        {"1.5\n0\r", "-1.50", 102, 103},
    };
    for (const Case& c : cases) {
        SetUp();
        EXPECT_EQ(edit(3, typed(c.keys)), EDIT_STORED) << c.keys;
        EXPECT_EQ(money_str(reg.slots[3].amount), c.amount) << c.keys;
        EXPECT_EQ(reg.slots[3].number, c.number_here) << c.keys;
        EXPECT_EQ(reg.slots[4].number, c.number_next) << c.keys;
        // Slot 2 ends at 500 - 25 + 100 = 575.00, so "125.50\r" must give 449.50 here, and the new
        // row after it starts from the same total.
        Money expected_total = add_money(reg.slots[2].total, reg.slots[3].amount);
        EXPECT_TRUE(money_equal(reg.slots[3].total, expected_total)) << c.keys;
        EXPECT_TRUE(money_equal(reg.slots[4].total, expected_total)) << c.keys;
        EXPECT_EQ(reg.entry_count, 3) << c.keys;  // the main loop raises it
        EXPECT_EQ(headless_keys_left(), 0) << c.keys;
    }
}

TEST_F(AmountEditorTest, FieldShowsBlanksForZeroDollarsAndEditsInPlace) {
    highlight_row(3, 3);
    headless_type("12.3");
    // A cursor key arrives as 0 followed by its scan code. The editor consumes the 0 and returns,
    // which is why one key stays queued.
    headless_push_keys({0, SCAN_DOWN});
    EXPECT_EQ(edit_row_amount(3), EDIT_KEY);
    EXPECT_EQ(headless_keys_left(), 1);  // the scan code is left for navigation
    // The typed figure was on screen, highlighted; the Register is unchanged.
    EXPECT_EQ(headless_row(9).substr(25, 11), "     12.30+");
    EXPECT_EQ(cell_attr(9, 30), 0x70);
    EXPECT_TRUE(money_equal(reg.slots[3].amount, m('+', 0, 0)));
    // The field covers columns 26 to 36: seven dollar digits, the point, two cents and the sign.
    // Column 32 is the last dollar digit, so the cursor is back there although typing ended in the
    // cents.
    EXPECT_EQ(get_text_position().col, 32);
}

TEST_F(AmountEditorTest, AKeyTheRegisterDoesNotUseEndsTheEditWithoutStoring) {
    // Slot 2 has a stored amount and slot 3 is the new-entry row; the typed "12" must be dropped
    // in both.
    for (int row : {2, 3}) {
        SetUp();
        Money before = reg.slots[row].amount;
        EXPECT_EQ(edit(row, {'1', '2', 0, SCAN_UNUSED_KEY}), EDIT_KEY) << row;
        EXPECT_EQ(headless_keys_left(), 1) << "the scan code is left for navigation";
        EXPECT_TRUE(money_equal(reg.slots[row].amount, before)) << row;
    }
}

// Balance adds up marked rows, while total adds up all of them. With the opening 500.00 marked,
// marking the 25.00 check gives 475.00 and marking the 100.00 deposit gives 600.00. Removing an
// 'O' asks first, removing an 'X' does not, and two toggles that cancel out return plain EDIT_KEY.
TEST_F(AmountEditorTest, MarkingAdjustsTheLaterBalancesWhenTheCallEnds) {
    struct Case {
        int row;
        char mark_before;
        const char* keys;
        int code;
        char mark_after;
        const char* balance_here;
        const char* balance_last;
    } cases[] = {
        {1, ' ', " ", EDIT_KEY_MARKED, 'X', "+475.00", "+475.00"},
        {1, ' ', "  ", EDIT_KEY, ' ', "+500.00", "+500.00"},
        {2, ' ', " ", EDIT_KEY_MARKED, 'X', "+600.00", "+600.00"},
        {2, ' ', ". ", EDIT_KEY_MARKED, 'X', "+600.00", "+600.00"},  // from the cents field
        {2, 'O', " n", EDIT_KEY, 'O', "+600.00", "+600.00"},
        {2, 'O', " y", EDIT_KEY_MARKED, ' ', "+500.00", "+500.00"},
        {2, 'X', " ", EDIT_KEY_MARKED, ' ', "+500.00", "+500.00"},
    };
    for (const Case& c : cases) {
        SetUp();
        reg.slots[c.row].mark = c.mark_before;
        // The mark was written straight into the slot, so the balances must be brought into line
        // before the editor adjusts them.
        recompute_from_opening();
        std::vector<int> keys = typed(c.keys);
        keys.push_back(0);
        keys.push_back(SCAN_DOWN);
        EXPECT_EQ(edit(c.row, keys), c.code) << c.keys;
        EXPECT_EQ(reg.slots[c.row].mark, c.mark_after) << c.keys;
        EXPECT_EQ(headless_row(6 + c.row)[16], c.mark_after) << c.keys;
        EXPECT_EQ(money_str(reg.slots[c.row].balance), c.balance_here) << c.keys;
        EXPECT_EQ(money_str(reg.slots[3].balance), c.balance_last) << c.keys;
        EXPECT_EQ(money_str(reg.slots[1].total), "+475.00") << c.keys;  // marks move no total
        EXPECT_TRUE(money_equal(reg.slots[3].total, m('+', 575, 0))) << c.keys;
    }
}

// The code tells the caller what changed beyond the amount: NUMBERS when a check becomes a deposit
// or the reverse, BALANCES when the row is marked. In the last case the leading blank marks the
// row during the same edit, so balances are reported although it began unmarked.
TEST_F(AmountEditorTest, CompletingAnExistingRowRenumbersAndReportsIt) {
    struct Case {
        int row;
        char mark;
        const char* keys;
        int code;
        uint16_t n1, n2, n3;
        const char* total_last;
    } cases[] = {
        // Ctrl-Backspace first: the field starts with the stored amount.
        // The deposit becomes a check: it takes 102, the new-entry row 103.
        {2, ' ',
         "\x7f"
         "20\r",
         EDIT_STORED_NUMBERS, 101, 102, 103, "+455.00"},
        {2, 'X',
         "\x7f"
         "20\r",
         EDIT_STORED_BALANCES_NUMBERS, 101, 102, 103, "+455.00"},
        // The check becomes a deposit: the pending number closes the gap.
        {1, ' ',
         "\x7f"
         "25+",
         EDIT_STORED_NUMBERS, 0, 0, 101, "+625.00"},
        // Same kind, new amount: no numbers change.
        {2, ' ',
         "\x7f"
         "50+",
         EDIT_STORED, 101, 0, 102, "+525.00"},
        {2, 'X',
         "\x7f"
         "50+",
         EDIT_STORED_BALANCES, 101, 0, 102, "+525.00"},
        {2, ' ',
         " \x7f"
         "50+",
         EDIT_STORED_BALANCES, 101, 0, 102, "+525.00"},
    };
    for (const Case& c : cases) {
        SetUp();
        reg.slots[c.row].mark = c.mark;
        recompute_from_opening();
        EXPECT_EQ(edit(c.row, typed(c.keys)), c.code) << c.keys;
        EXPECT_EQ(reg.slots[1].number, c.n1) << c.keys;
        EXPECT_EQ(reg.slots[2].number, c.n2) << c.keys;
        EXPECT_EQ(reg.slots[3].number, c.n3) << c.keys;
        // Worked from the opening: a 20.00 check in slot 2 gives 475 - 20 = 455.00, and a 25.00
        // deposit in slot 1 gives 500 + 25 + 100 = 625.00.
        EXPECT_EQ(money_str(reg.slots[3].total), c.total_last) << c.keys;
        EXPECT_EQ(reg.entry_count, 3);
    }
}

TEST_F(AmountEditorTest, ConfirmationNoPutsTheStoredSignBackAndEditingGoesOn) {
    confirm_entry = 1;
    // '+' then no; Enter then yes: a check.
    EXPECT_EQ(edit(2, typed("\x7f"
                            "5+n\ry")),
              EDIT_STORED_NUMBERS);
    EXPECT_EQ(money_str(reg.slots[2].amount), "-5.00");
    // The question is wiped from the bottom row once it is answered.
    EXPECT_EQ(headless_row(25), std::string(80, ' '));

    SetUp();
    confirm_entry = 1;
    // Enter then no (the stored '+' comes back); then '-' and yes.
    highlight_row(2, 2);
    headless_type(
        "\x7f"
        "7\rn");
    // Leaving with Up after the refusal shows both sides: the field holds the typed 7.00 with the
    // stored '+', while the Register still has 100.00.
    headless_push_keys({0, SCAN_UP});
    EXPECT_EQ(edit_row_amount(2), EDIT_KEY);
    EXPECT_EQ(headless_row(8).substr(25, 11), "      7.00+");
    EXPECT_TRUE(money_equal(reg.slots[2].amount, m('+', 100, 0)));
}

TEST_F(AmountEditorTest, EndingCodesWithoutAnAmount) {
    EXPECT_EQ(edit(3, typed("12?")), EDIT_HELP);
    // Asks from the cents field, where the call above asked from the dollars. No SetUp() is needed
    // between them because help stores nothing.
    EXPECT_EQ(edit(3, typed("1.2?")), EDIT_HELP);
    EXPECT_TRUE(money_equal(reg.slots[3].amount, m('+', 0, 0)));
    EXPECT_EQ(reg.slots[4].number, 0);  // nothing prepared
}

TEST_F(AmountEditorTest, OpeningRow) {
    // A Backspace on empty cents goes back and takes the last dollar digit.
    EXPECT_EQ(edit(0, typed("7.\b\r")), EDIT_STORED_BALANCES);  // marked 'O'
    EXPECT_EQ(money_str(reg.slots[0].amount), "-500.00");
    EXPECT_EQ(money_str(reg.slots[0].total), "-500.00");
    EXPECT_EQ(money_str(reg.slots[0].balance), "-500.00");
    EXPECT_EQ(money_str(reg.slots[1].total), "-525.00");
    EXPECT_EQ(reg.slots[1].number, 101);

    SetUp();
    // An unmarked opening row adds nothing to the balance, so a new amount moves the totals alone:
    // 600 - 25 + 100 = 675.00.
    reg.slots[0].mark = ' ';
    recompute_from_opening();
    EXPECT_EQ(edit(0, typed("\x7f"
                            "600+")),
              EDIT_STORED);
    EXPECT_EQ(money_str(reg.slots[0].balance), "+0.00");
    EXPECT_EQ(money_str(reg.slots[3].total), "+675.00");

    // The opening row was the one marked row, so taking its 'O' back brings the balances to zero
    // down to the last slot.
    SetUp();
    std::vector<int> keys = typed(" y");
    keys.insert(keys.end(), {0, SCAN_DOWN});
    EXPECT_EQ(edit(0, keys), EDIT_KEY_MARKED);
    EXPECT_EQ(money_str(reg.slots[0].balance), "+0.00");
    EXPECT_EQ(money_str(reg.slots[3].balance), "+0.00");
}

TEST_F(AmountEditorTest, InitialBalanceOfANewAccount) {
    fresh_register(true);
    reg.entry_count = 0;
    reg.slots[0].number = 101;  // as the new-account dialogue leaves it
    confirm_entry = 1;
    // For a new account the field is drawn around the current text position instead of a register
    // row, so the position has to be set before each call.
    set_text_position(23, 51);
    // Cursor keys and '?' do nothing; the amount needs the confirmation.
    headless_push_keys({0, SCAN_UP, '?', '2', '5', '0', '.', 0, SCAN_HOME, '?', '5', '+', 'y'});
    EXPECT_EQ(edit_opening_amount(1), EDIT_STORED);
    EXPECT_EQ(money_str(reg.slots[0].amount), "+250.50");
    EXPECT_EQ(money_str(reg.slots[1].total), "+250.50");
    // The number waiting in slot 0 ends up on the new-entry row.
    EXPECT_EQ(reg.slots[1].number, 101);
    EXPECT_EQ(headless_row(23)[35], ' ');  // mark column x - 15

    // Escape needs a 'y' to quit. In the first list 'n' returns to typing and a second Escape is
    // confirmed; the second list quits from the cents field.
    for (std::vector<int> keys : {std::vector<int>{CODE_ESCAPE, 'n', '1', CODE_ESCAPE, 'y'},
                                  std::vector<int>{'.', CODE_ESCAPE, 'y'}}) {
        set_text_position(23, 51);
        headless_push_keys(keys);
        EXPECT_EQ(edit_opening_amount(1), EDIT_QUIT);
        EXPECT_EQ(headless_keys_left(), 0);
    }
}

TEST_F(AmountEditorTest, CarryOverRowTakesOnlyHelpEscapeAndCursorKeys) {
    std::strcpy(reg.prev_file, "checking.001");
    // A copy of the whole row, so that a change to its number or mark would be noticed as well as
    // one to the amount.
    Entry before = reg.slots[0];
    highlight_row(0, 0);
    headless_type("5. \r+");
    headless_push_keys({0, SCAN_DOWN});
    EXPECT_EQ(view_carry_over_row(0), EDIT_KEY);
    EXPECT_EQ(headless_keys_left(), 1);
    EXPECT_EQ(std::memcmp(&before, &reg.slots[0], sizeof before), 0);
    headless_type("x?");
    // Takes the scan code left by the previous call off the queue, so the next call starts at 'x',
    // which it ignores, and ends at '?'.
    read_key();
    EXPECT_EQ(view_carry_over_row(0), EDIT_HELP);
}

// A sign byte from a damaged file that the console would act on is shown
// as '?' in the field, in both fields; the row below is not written over.
TEST_F(AmountEditorTest, DamagedStoredSignStaysInItsCell) {
    for (char sign : {'\n', '\b', '\0'}) {
        SetUp();
        reg.slots[2].amount.sign = sign;
        // The '.' moves the edit into the cents, so the sign cell is tested with both fields
        // having been active.
        std::vector<int> keys = typed(".");
        keys.insert(keys.end(), {0, SCAN_DOWN});
        EXPECT_EQ(edit(2, keys), EDIT_KEY) << int(sign);
        EXPECT_EQ(headless_row(8).substr(25, 11), "    100.00?") << int(sign);
        EXPECT_EQ(headless_row(9).substr(5, 4), "0102") << int(sign);
        // 0xB3 is the vertical line of code page 437, here the column rule of the row below. A
        // line feed acted on by the console could have damaged that row.
        EXPECT_EQ(cell_char(9, 40), 0xB3) << int(sign);
        EXPECT_EQ(reg.slots[2].amount.sign, sign);  // the Register keeps what it read
    }
}

// Each shift leaves the cell it moves away from unchanged: left turns "  12345" into " 123455",
// right turns "50" into "55". A caller has to write the new digit, blank or zero into that cell
// itself.
TEST(DigitFields, ShiftAndBlank) {
    char f[8] = "  12345";
    shift_digits_left(f, 7);
    EXPECT_STREQ(f, " 123455");
    shift_digits_right(f, 7);
    EXPECT_STREQ(f, "  12345");
    char c[3] = "50";
    shift_digits_right(c, 2);
    EXPECT_STREQ(c, "55");
    blank_digits(f, 7);
    EXPECT_STREQ(f, "       ");
}
