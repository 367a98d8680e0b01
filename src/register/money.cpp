#include "register/money.h"

#include <cstdio>
#include <cstring>

namespace {

// "00" to "99": a long series formats over a million amounts at a save.
constexpr char DIGIT_PAIRS[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

int digit_count(uint32_t v) {
    int n = 1;
    for (uint32_t limit = 10; n < 10 && v >= limit; limit *= 10) ++n;
    return n;
}

char flip(char sign) {
    return sign == '-' ? '+' : '-';
}

}  // namespace

Money add_money(Money v, Money a) {
    Money r;
    r.sign = v.sign;
    if (v.sign == a.sign) {
        uint16_t cents = static_cast<uint16_t>(v.cents + a.cents);
        uint32_t dollars = v.dollars + a.dollars;
        if (cents > 99) {
            cents = static_cast<uint16_t>(cents - 100);
            dollars += 1;
        }
        r.dollars = dollars;
        r.cents = cents;
        return r;
    }
    // Differences are taken as signed 32-bit dollars and signed 16-bit cents;
    // negation goes through unsigned so that no step is undefined.
    int32_t dollars = static_cast<int32_t>(v.dollars - a.dollars);
    int16_t cents = static_cast<int16_t>(v.cents - a.cents);
    if (dollars < 0) {
        dollars = static_cast<int32_t>(0u - static_cast<uint32_t>(dollars));
        cents = static_cast<int16_t>(-cents);
        r.sign = flip(r.sign);
    }
    if (dollars == 0 && cents < 0) {
        cents = static_cast<int16_t>(-cents);
        r.sign = flip(r.sign);
    }
    if (cents < 0) {
        dollars -= 1;
        cents = static_cast<int16_t>(cents + 100);
    }
    r.dollars = static_cast<uint32_t>(dollars);
    r.cents = static_cast<uint16_t>(cents);
    return r;
}

Money make_money(char sign, uint32_t dollars, uint16_t cents) {
    return Money{sign, dollars, cents};
}

bool money_equal(Money a, Money b) {
    return a.sign == b.sign && a.dollars == b.dollars && a.cents == b.cents;
}

std::string register_money_text(Money m, int width) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%*lu.%02u", width, static_cast<unsigned long>(m.dollars),
                  static_cast<unsigned>(m.cents));
    // The sign appended as a byte, so that whatever a caller shows for it
    // stands at the end.
    std::string text(buf);
    text += m.sign;
    return text;
}

std::string signed_decimal_text(Money m) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%s%lu.%02u", m.sign == '-' ? "-" : "",
                  static_cast<unsigned long>(m.dollars), static_cast<unsigned>(m.cents));
    return buf;
}

bool same_amount(Money a, Money b) {
    if (a.dollars != b.dollars || a.cents != b.cents) return false;
    return a.sign == b.sign || (a.dollars == 0 && a.cents == 0);
}

Money negate_money(Money m) {
    m.sign = m.sign == '-' ? '+' : '-';
    return m;
}

Money money_difference(Money a, Money b) {
    Money d = add_money(a, negate_money(b));
    if (d.dollars == 0 && d.cents == 0) d.sign = '+';
    return d;
}

int compare_money_values(Money a, Money b) {
    if (a.sign != b.sign) return a.sign == '-' ? -1 : 1;
    int s = a.sign == '+' ? 1 : -1;
    if (a.dollars != b.dollars) return a.dollars > b.dollars ? s : -s;
    if (a.cents != b.cents) return a.cents > b.cents ? s : -s;
    return 0;
}

char* put_decimal_digits(char* at, uint32_t v) {
    char* end = at + digit_count(v);
    char* p = end;
    while (v >= 100) {
        p -= 2;
        std::memcpy(p, DIGIT_PAIRS + 2 * (v % 100), 2);
        v /= 100;
    }
    if (v >= 10) {
        std::memcpy(p - 2, DIGIT_PAIRS + 2 * v, 2);
    } else {
        p[-1] = static_cast<char>('0' + v);
    }
    return end;
}
