#include "register/money.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "register/register.h"
#include "support/money_check.h"

namespace {

// The sum v + a and the result wanted. The order matters, because an exact zero takes the sign of
// v.
struct AddCase {
    Money v, a, want;
};

TEST(AddMoney, EverySignCombinationZeroAndCarry) {
    // A carry takes 100 cents into a dollar: 99 + 99 is 198, so 98 cents stay and the dollars gain
    // one. A borrow does the reverse, as in 10.05 - 0.06 = 9.99. The sign changes only when the
    // right value is the larger: -30.00 + 30.00 stays at -0.00, while 30.01 gives +0.01.
    const AddCase cases[] = {
        // the worked examples
        {{'+', 5, 30}, {'-', 2, 50}, {'+', 2, 80}},
        {{'+', 2, 50}, {'-', 5, 30}, {'-', 2, 80}},
        {{'+', 0, 30}, {'-', 0, 50}, {'-', 0, 20}},
        {{'+', 2, 80}, {'-', 3, 30}, {'-', 0, 50}},
        {{'+', 0, 75}, {'+', 0, 50}, {'+', 1, 25}},
        // same sign, both signs; cents carry at exactly 100
        {{'-', 1, 25}, {'-', 0, 80}, {'-', 2, 5}},
        {{'-', 10, 5}, {'-', 0, 95}, {'-', 11, 0}},
        {{'+', 0, 99}, {'+', 0, 1}, {'+', 1, 0}},
        // opposite signs starting from '-'
        {{'-', 2, 5}, {'+', 3, 10}, {'+', 1, 5}},
        {{'-', 3, 10}, {'+', 2, 5}, {'-', 1, 5}},
        // cents borrow
        {{'+', 10, 5}, {'-', 0, 6}, {'+', 9, 99}},
        {{'-', 10, 0}, {'+', 0, 1}, {'-', 9, 99}},
        // exact zero keeps the sign of the left value
        {{'+', 5, 0}, {'-', 5, 0}, {'+', 0, 0}},
        {{'-', 5, 0}, {'+', 5, 0}, {'-', 0, 0}},
        {{'-', 30, 0}, {'+', 30, 0}, {'-', 0, 0}},
        {{'-', 30, 0}, {'+', 30, 1}, {'+', 0, 1}},
        {{'-', 0, 0}, {'+', 0, 0}, {'-', 0, 0}},
        {{'+', 0, 0}, {'-', 0, 0}, {'+', 0, 0}},
        {{'-', 0, 0}, {'-', 0, 0}, {'-', 0, 0}},
        {{'-', 0, 0}, {'+', 0, 1}, {'+', 0, 1}},
        {{'+', 0, 0}, {'-', 0, 1}, {'-', 0, 1}},
        {{'-', 0, 0}, {'-', 0, 1}, {'-', 0, 1}},
        // largest typed amounts
        {{'+', 9999999, 99}, {'+', 9999999, 99}, {'+', 19999999, 98}},
        {{'-', 9999999, 99}, {'+', 9999999, 99}, {'-', 0, 0}},
        {{'+', 0, 0}, {'-', 9999999, 99}, {'-', 9999999, 99}},
        {{'+', 9999999, 99}, {'-', 0, 1}, {'+', 9999999, 98}},
        {{'-', 500, 0}, {'+', 9999999, 99}, {'+', 9999499, 99}},
    };
    for (const AddCase& c : cases) {
        Money got = add_money(c.v, c.a);
        EXPECT_TRUE(money_equal(got, c.want)) << show(c.v) << " + " << show(c.a) << " gave "
                                              << show(got) << ", want " << show(c.want);
    }
}

TEST(AddMoney, CentsAreAnIntegerNotAFraction) {
    // 25.05 and 25.50 differ by 45 cents
    Money d = add_money(make_money('+', 25, 50), make_money('-', 25, 5));
    // Cents of 5 mean 0.05; taken as a decimal fraction they would mean 0.50, and the result would
    // be zero.
    EXPECT_TRUE(money_equal(d, make_money('+', 0, 45))) << show(d);
}

// A figure a file holds may be 2^31 dollars or more: the sums stay exact up
// to the largest figure, and only a sum past it is flagged.
TEST(AddMoney, RegressNoWrapPast2To31DollarsAndOverflowFlagged) {
    struct Case {
        Money v, a, want;
        bool overflow;
    } const cases[] = {
        {{'+', 2157483639u, 99}, {'-', 1, 0}, {'+', 2157483638u, 99}, false},
        {{'+', 2147483647u, 99}, {'+', 0, 1}, {'+', 2147483648u, 0}, false},
        {{'-', 2147483648u, 0}, {'+', 4294967295u, 0}, {'+', 2147483647u, 0}, false},
        {{'+', 1, 0}, {'-', 4294967295u, 99}, {'-', 4294967294u, 99}, false},
        {{'+', 4294967295u, 98}, {'+', 0, 1}, {'+', 4294967295u, 99}, false},
        {{'+', 4294967295u, 99}, {'+', 0, 1}, {}, true},
        {{'-', 4294967295u, 0}, {'-', 1, 0}, {}, true},
        {{'+', 3000000000u, 0}, {'+', 3000000000u, 0}, {}, true},
    };
    for (const Case& c : cases) {
        money_overflow = false;
        Money got = add_money(c.v, c.a);
        EXPECT_EQ(money_overflow, c.overflow) << show(c.v) << " + " << show(c.a);
        if (!c.overflow) {
            EXPECT_TRUE(money_equal(got, c.want)) << show(c.v) << " + " << show(c.a) << " gave "
                                                  << show(got) << ", want " << show(c.want);
        }
    }
    money_overflow = false;
}

TEST(MoneyEqual, SignOfZeroCounts) {
    EXPECT_FALSE(money_equal(make_money('+', 0, 0), make_money('-', 0, 0)));
    EXPECT_FALSE(money_equal(make_money('+', 1, 5), make_money('+', 1, 50)));
    EXPECT_TRUE(money_equal(make_money('-', 7, 7), make_money('-', 7, 7)));
}

// Every text form of one value: the register's with and without a width, the
// signed decimal; and the value read back from the signed decimal by the
// arithmetic (0 minus it, twice) to the same text.
struct TextCase {
    Money m;
    const char* register_text;
    const char* register_width_7;
    const char* signed_decimal;
};

TEST(MoneyText, EverySignBothZerosSmallCentsAndTheLargestAmounts) {
    const TextCase cases[] = {
        {{'+', 0, 0}, "0.00+", "      0.00+", "0.00"},
        {{'-', 0, 0}, "0.00-", "      0.00-", "-0.00"},
        {{'+', 0, 5}, "0.05+", "      0.05+", "0.05"},
        {{'-', 25, 5}, "25.05-", "     25.05-", "-25.05"},
        {{'+', 25, 50}, "25.50+", "     25.50+", "25.50"},
        {{'-', 1, 99}, "1.99-", "      1.99-", "-1.99"},
        {{'+', 9999999, 99}, "9999999.99+", "9999999.99+", "9999999.99"},
        {{'+', 12345678, 90}, "12345678.90+", "12345678.90+", "12345678.90"},
        {{'-', 4294967295u, 99}, "4294967295.99-", "4294967295.99-", "-4294967295.99"},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.register_text);
        EXPECT_EQ(register_money_text(c.m), c.register_text);
        EXPECT_EQ(register_money_text(c.m, 7), c.register_width_7);
        EXPECT_EQ(signed_decimal_text(c.m), c.signed_decimal);
        Money twice = negate_money(negate_money(c.m));
        EXPECT_TRUE(money_equal(twice, c.m));
        EXPECT_EQ(register_money_text(twice), c.register_text);
        // Text to Money to text: a statement's amount reads back what the
        // signed decimal wrote, up to the register's limit of 2^31 dollars.
        Money back{};
        bool read = parse_statement_amount(c.signed_decimal, false, back);
        EXPECT_EQ(read, c.m.dollars < 2147483648u);
        if (read) {
            EXPECT_EQ(signed_decimal_text(back), c.signed_decimal);
        }
    }
}

// The digits of an account file's fields, two at a time: the same text as
// printf's at every change in the number of digits, on each side of it, and
// at the largest value.
TEST(MoneyText, DecimalDigitsAsPrintfWritesThem) {
    std::vector<uint32_t> values = {0u, 4294967295u, 4294967294u, 1234567890u, 65535u, 3000000001u};
    for (uint64_t p = 1; p <= 1000000000u; p *= 10)
        for (uint64_t v : {p - 1, p, p + 1, 2 * p + 7, 9 * p + p - 1})
            if (v <= 4294967295u) values.push_back(static_cast<uint32_t>(v));
    for (uint32_t v : values) {
        char want[16];
        std::snprintf(want, sizeof want, "%u", v);
        char got[16];
        std::memset(got, '#', sizeof got);
        char* end = put_decimal_digits(got, v);
        EXPECT_EQ(std::string(got, static_cast<size_t>(end - got)), want);
        EXPECT_EQ(*end, '#') << "wrote past its digits for " << v;
    }
}

TEST(MoneyText, AnOddSignByteStaysTheLastCharacter) {
    std::string text = register_money_text(Money{'\0', 3, 4}, 2);
    ASSERT_EQ(text.size(), 6u);
    EXPECT_EQ(text.substr(0, 5), " 3.04");
    EXPECT_EQ(text.back(), '\0');
}

struct CompareCase {
    Money a, b;
    int order;        // compare_money_values(a, b)
    bool same;        // same_amount(a, b)
    Money a_minus_b;  // money_difference(a, b)
};

TEST(MoneyCompare, OrderSameAmountAndDifference) {
    const CompareCase cases[] = {
        {{'+', 0, 0}, {'-', 0, 0}, 1, true, {'+', 0, 0}},
        {{'-', 0, 0}, {'+', 0, 0}, -1, true, {'+', 0, 0}},
        {{'+', 5, 0}, {'+', 5, 0}, 0, true, {'+', 0, 0}},
        {{'-', 5, 0}, {'-', 4, 99}, -1, false, {'-', 0, 1}},
        {{'+', 4, 99}, {'-', 5, 0}, 1, false, {'+', 9, 99}},
        {{'+', 0, 9}, {'+', 0, 10}, -1, false, {'-', 0, 1}},
        {{'+', 4294967295u, 0}, {'+', 2147483648u, 0}, 1, false, {'+', 2147483647u, 0}},
    };
    for (const CompareCase& c : cases) {
        SCOPED_TRACE(register_money_text(c.a) + " vs " + register_money_text(c.b));
        EXPECT_EQ(compare_money_values(c.a, c.b), c.order);
        EXPECT_EQ(compare_money_values(c.b, c.a), -c.order);
        EXPECT_EQ(same_amount(c.a, c.b), c.same);
        EXPECT_TRUE(money_equal(money_difference(c.a, c.b), c.a_minus_b))
            << register_money_text(money_difference(c.a, c.b));
    }
}

}  // namespace
