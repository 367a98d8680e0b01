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

// The largest figure a Money holds is 4,294,967,295.99. add_money sets this
// when a sum passes it (the stored figure then is not the sum); whoever must
// refuse such a change clears it first and reads it after.
extern bool money_overflow;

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

// Amounts as banks write them in statements, read without floating point.

// "-25.05", "(25.05)", "25.05-", "1,234.56", "$25.05", "-$25.05", "+25", "25.5"
// (50 cents); with decimal_comma "1.234,56" and "-25,05". Thousands
// separators must group three digits, so "25,05" is refused without
// decimal_comma instead of being read as 2505. At most two decimals; the
// dollars stay below 2^31, the register's limit.
bool parse_statement_amount(const std::string& text, bool decimal_comma, Money& out);

// The same, saying why an amount is refused, and whether the bank wrote a
// sign (a minus, parentheses, DR or CR, "60.00-") or left it to a column.
// "60.00 DR" is -60.00, "60.00 CR" is 60.00; "-60.000" (a third decimal
// that is 0) is -60.00.
enum AmountRead {
    AMOUNT_OK,
    AMOUNT_EMPTY,              // nothing in the cell
    AMOUNT_TOO_MANY_DECIMALS,  // "0.295"
    AMOUNT_COMMA_DECIMAL,      // "25,05" where a decimal point would be
    AMOUNT_NOT_AMOUNT,
};
AmountRead read_statement_amount(const std::string& text, bool decimal_comma, Money& out,
                                 bool& has_sign);

// An amount libofx hands over as a double, to the nearest cent. A double
// holds every amount of cents below 2^31 dollars to far better than half a
// cent, so rounding value * 100 to the nearest integer gives back the cents
// the file wrote (0.29 arrives as 0.28999999999999998 and gives 29 cents).
// False for a value not within a thousandth of a cent of a whole cent, or
// too large for the register.
bool money_from_double(double value, Money& out);

// The decimal digits of v at at, two at a time from a table of pairs, with
// no terminating NUL; the end of them. At most 10 characters.
char* put_decimal_digits(char* at, uint32_t v);
