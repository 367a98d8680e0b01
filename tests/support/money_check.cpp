/*
 * Formats Money for messages, padding cents: 5 gives "05".
 */
#include "support/money_check.h"

#include <cstdio>

std::string show(Money m) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%c%u.%02u", m.sign, m.dollars, m.cents);
    return buf;
}
