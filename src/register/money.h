// The money type of the register and every operation on it: sums, signs,
// comparisons and the text forms. Sign and magnitude, never floating point.
#pragma once
#include <cstdint>
#include <string>

// Sign and magnitude; a zero keeps the sign it was reached with.
struct Money {
    char sign;  // '+' or '-'
    uint32_t dollars;
    uint16_t cents;  // 0..99, an integer count of cents
};

// m with its fields given.
Money make_money(char sign, uint32_t dollars, uint16_t cents);

// v + a, exact to the cent; the one sum of the program.
Money add_money(Money v, Money a);
// The amount with the other sign.
Money negate_money(Money m);
// a - b through add_money; an exact zero comes out as +0.00.
Money money_difference(Money a, Money b);

// Sign included: -0.00 != +0.00.
bool money_equal(Money a, Money b);
// The same amount, taking -0.00 and +0.00 as equal.
bool same_amount(Money a, Money b);
// -1, 0 or +1 as a is below, equal to or above b, the sign first (so -0.00
// is below +0.00); the dollars compared unsigned, so sums of four billion
// dollars and more still order.
int compare_money_values(Money a, Money b);

// "25.05-": the register's own form, the dollars right-aligned in at least
// width places (0: unpadded), two cents digits, the sign.
std::string register_money_text(Money m, int width = 0);
// "-25.05", "0.00", "-0.00": a signed decimal for other programs; a zero
// keeps the sign it carries.
std::string signed_decimal_text(Money m);

// The decimal digits of v at at, two at a time from a table of pairs, with
// no terminating NUL; the end of them. At most 10 characters.
char* put_decimal_digits(char* at, uint32_t v);
