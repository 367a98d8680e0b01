// Fields as banks write them: amounts read into Money without floating
// point, check numbers, text with blanks around it.
#pragma once
#include <cstdint>
#include <string>

#include "register/register.h"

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

// What the readers share: text without the blanks and line ends around it,
// and a check number as the bank writes it: digits, perhaps after '#', with
// leading zeros ("0001041") or a spreadsheet's ".0" ("1043.0"); at most nine
// digits; 0 for anything else.
std::string trimmed(const std::string& text);
uint32_t statement_check_number(const std::string& text);
