#include <gtest/gtest.h>

#include <string>

#include "register/register.h"
#include "support/money_check.h"

namespace {

struct AddCase {
    Money v, a, want;
};

TEST(AddMoney, EverySignCombinationZeroAndCarry) {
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

}  // namespace
