/*
 * Checks the two ways a statement's amount becomes a sign, whole dollars and cents: from text
 * through parse_statement_amount, and from a double through money_from_double. Each test walks a
 * table whose rows hold an input, whether it must be accepted, and the parts expected. The parts
 * are compared only for accepted rows, so the '+', 0, 0 in a refused row is filler and says
 * nothing about what the output holds after a refusal.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "register/money.h"
#include "support/money_check.h"

namespace {

// The sign has its own field because dollars and cents are unsigned, and because -0.00 must keep
// its '-', which an integer zero could not carry.
struct AmountCase {
    const char* text;
    bool decimal_comma;
    bool ok;
    char sign;
    uint32_t dollars;
    uint16_t cents;
};

TEST(StatementAmount, ReadsTheFormsBanksWriteWithoutFloatingPoint) {
    const AmountCase cases[] = {
        {"-25.05", false, true, '-', 25, 5},
        {"0.29", false, true, '+', 0, 29},
        {"1234.56", false, true, '+', 1234, 56},
        {"1,234.56", false, true, '+', 1234, 56},
        {"12,345,678.90", false, true, '+', 12345678, 90},
        {"(25.05)", false, true, '-', 25, 5},
        {"($1,234.56)", false, true, '-', 1234, 56},
        {"$25.05", false, true, '+', 25, 5},
        {"-$25.05", false, true, '-', 25, 5},
        {"$-25.05", false, true, '-', 25, 5},
        {"25.05-", false, true, '-', 25, 5},
        {"+25", false, true, '+', 25, 0},
        {"25.5", false, true, '+', 25, 50},
        {" 7.07 ", false, true, '+', 7, 7},
        {"-0.00", false, true, '-', 0, 0},
        {"2147483647.99", false, true, '+', 2147483647u, 99},
        {"1.234,56", true, true, '+', 1234, 56},
        {"-25,05", true, true, '-', 25, 5},
        {"1 234,56", true, true, '+', 1234, 56},
        {"25,05", false, false, '+', 0, 0},  // a decimal comma without --decimal-comma
        {"1,23", false, false, '+', 0, 0},
        {"1234,567.00", false, false, '+', 0, 0},
        {"0.295", false, false, '+', 0, 0},
        {"1e3", false, false, '+', 0, 0},
        {"2147483648.00", false, false, '+', 0, 0},
        {"99999999999999999999", false, false, '+', 0, 0},
        {"", false, false, '+', 0, 0},
        {"-", false, false, '+', 0, 0},
        {"abc", false, false, '+', 0, 0},
        {"12.3.4", false, false, '+', 0, 0},
        {"--5", false, false, '+', 0, 0},
    };
    for (const AmountCase& c : cases) {
        // A fresh +0.00 for each row, so that no row can pass on the parts the row before it left
        // behind.
        Money m = make_money('+', 0, 0);
        EXPECT_EQ(parse_statement_amount(c.text, c.decimal_comma, m), c.ok) << c.text;
        if (c.ok) {
            EXPECT_MONEY(m, c.sign, c.dollars, c.cents) << " from " << c.text;
        }
    }
}

struct DoubleCase {
    double value;
    bool ok;
    char sign;
    uint32_t dollars;
    uint16_t cents;
};

TEST(StatementAmount, RoundsLibofxDoublesToTheCentTheFileWrote) {
    // Rounding alone is not enough. 0.1 + 0.2 is a hair above 0.30 and must give 30 cents, but
    // 0.295 is half a cent from either neighbour and must be refused, as must NaN, infinity and
    // amounts past the dollar limit.
    const DoubleCase cases[] = {
        {0.29, true, '+', 0, 29},  // 0.28999999999999998: truncation would give 28
        {1234.56, true, '+', 1234, 56},
        {-25.05, true, '-', 25, 5},
        {0.1 + 0.2, true, '+', 0, 30},
        {9999999.99, true, '+', 9999999, 99},
        {21474836.47, true, '+', 21474836, 47},
        {2147483647.99, true, '+', 2147483647u, 99},
        {-0.0, true, '-', 0, 0},
        {0.295, false, '+', 0, 0},
        {1e12, false, '+', 0, 0},
        {std::nan(""), false, '+', 0, 0},
        {INFINITY, false, '+', 0, 0},
    };
    for (const DoubleCase& c : cases) {
        Money m = make_money('+', 0, 0);
        EXPECT_EQ(money_from_double(c.value, m), c.ok) << c.value;
        if (c.ok) {
            EXPECT_MONEY(m, c.sign, c.dollars, c.cents) << " from " << c.value;
        }
    }
}

}  // namespace
