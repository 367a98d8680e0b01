/*
 * Formats a Money value with the sign behind or in front, and compares or subtracts values with a
 * zero's sign set aside.
 */
#include "series/money_text.h"

#include <cstdio>

std::string register_money_text(Money m) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%lu.%02u%c", static_cast<unsigned long>(m.dollars),
                  static_cast<unsigned>(m.cents), m.sign);
    return buf;
}

std::string signed_decimal_text(Money m) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%s%lu.%02u", m.sign == '-' ? "-" : "",
                  static_cast<unsigned long>(m.dollars), static_cast<unsigned>(m.cents));
    return buf;
}

bool same_amount(Money a, Money b) {
    if (a.dollars != b.dollars || a.cents != b.cents) return false;
    // 5.00+ and 5.00- differ; 0.00+ and 0.00- do not.
    return a.sign == b.sign || (a.dollars == 0 && a.cents == 0);
}

Money negate_money(Money m) {
    m.sign = m.sign == '-' ? '+' : '-';
    return m;
}

Money money_difference(Money a, Money b) {
    Money d = add_money(a, negate_money(b));
    // Whatever sign add_money leaves on a zero, signed_decimal_text then prints 0.00, not -0.00.
    if (d.dollars == 0 && d.cents == 0) d.sign = '+';
    return d;
}
