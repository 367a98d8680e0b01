// Money as text for the companion commands, and the few value comparisons
// they need; every sum still goes through add_money.
#pragma once
#include <string>

#include "register/register.h"

// "25.05-": the register's own form (dollars unpadded, two cents digits, sign).
std::string register_money_text(Money m);
// "-25.05", "0.00", "-0.00": a signed decimal for other programs; a zero
// keeps the sign it carries.
std::string signed_decimal_text(Money m);
// The same amount, taking -0.00 and +0.00 as equal.
bool same_amount(Money a, Money b);
// The amount with the other sign.
Money negate_money(Money m);
// a - b through add_money; an exact zero comes out as +0.00.
Money money_difference(Money a, Money b);
