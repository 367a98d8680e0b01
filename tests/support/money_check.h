// Money in test messages and checks.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "register/register.h"

// The amount as sign, dollars and two cents digits: "+12.05".
std::string show(Money m);

#define EXPECT_MONEY(got, sign, d, c) \
    EXPECT_TRUE(money_equal((got), make_money(sign, d, c))) << show(got)
