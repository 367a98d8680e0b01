/*
 * Adds, compares and formats amounts held as sign and magnitude, and reads the amounts banks
 * write. Differences go through add_money with the second amount negated, so its carry, borrow and
 * sign rules hold for both. A statement amount is read in steps: trim the blanks, take off the
 * sign marks, split at the decimal mark, check the digit groups, then build the cents. The result
 * is stored only when every step succeeds.
 */
#include "register/money.h"

#include <cmath>
#include <cstdio>
#include <cstring>

// Nothing here clears it, so it stays set through later sums that fit, and one test after a run of
// additions covers them all.
bool money_overflow = false;

namespace {

// "00" to "99": a long series formats over a million amounts at a save.
constexpr char DIGIT_PAIRS[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

int digit_count(uint32_t v) {
    int n = 1;
    // Zero counts as one digit. n < 10 is tested first because limit wraps past 32 bits once n
    // reaches 10, and the wrapped value must not be compared.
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
        // Two cents fields of at most 99 add up to at most 198, so one carry is enough: 1.60 +
        // 2.55 gives 115 cents, which becomes 4.15.
        uint16_t cents = static_cast<uint16_t>(v.cents + a.cents);
        uint64_t dollars = static_cast<uint64_t>(v.dollars) + a.dollars;
        if (cents > 99) {
            cents = static_cast<uint16_t>(cents - 100);
            dollars += 1;
        }
        if (dollars > UINT32_MAX) money_overflow = true;
        // Past the limit the stored dollars wrap modulo 2^32: 4294967295.50 + 0.50 stores 0.00
        // with the flag set.
        r.dollars = static_cast<uint32_t>(dollars);
        r.cents = cents;
        return r;
    }
    // Dollars are subtracted in 64 bits, so that a figure of 2^31 dollars or
    // more (a file may hold one) never turns negative; the cents as signed
    // 16-bit, as ever.
    int64_t dollars = static_cast<int64_t>(v.dollars) - static_cast<int64_t>(a.dollars);
    int16_t cents = static_cast<int16_t>(v.cents - a.cents);
    // a has more whole dollars, so the result takes the other sign. For +2.50 and -5.20 the parts
    // are -3 and +30; turned round they are 3 and -30, and the borrow below makes -2.70.
    if (dollars < 0) {
        dollars = -dollars;
        cents = static_cast<int16_t>(-cents);
        r.sign = flip(r.sign);
    }
    // With equal dollars the cents decide the sign: +3.20 and -3.50 leave 0 and -30, which becomes
    // -0.30. This cannot undo the flip above, which leaves dollars above zero.
    if (dollars == 0 && cents < 0) {
        cents = static_cast<int16_t>(-cents);
        r.sign = flip(r.sign);
    }
    // Borrows one dollar: +5.20 and -3.50 leave 2 and -30, which becomes 1.70. Dollars are at
    // least 1 here, as the step above dealt with zero.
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

// With width 7, a minus amount of 25.05 becomes "     25.05-", eleven characters with the point at
// index 7; the reconcile screen lines up its columns by that. More digits than width make the text
// longer and are not cut.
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
    // add_money keeps the first amount's sign on a zero, so -5.00 less -5.00 would come out as
    // -0.00 without this.
    if (d.dollars == 0 && d.cents == 0) d.sign = '+';
    return d;
}

int compare_money_values(Money a, Money b) {
    if (a.sign != b.sign) return a.sign == '-' ? -1 : 1;
    // For two negative amounts the larger magnitude is the lower value, so s turns the result
    // round: -3.00 against -2.00 gives -1.
    int s = a.sign == '+' ? 1 : -1;
    if (a.dollars != b.dollars) return a.dollars > b.dollars ? s : -s;
    if (a.cents != b.cents) return a.cents > b.cents ? s : -s;
    return 0;
}

// Statements: amounts as banks write them.

namespace {

// Text without the blanks and line ends around it.
std::string trimmed(const std::string& text) {
    size_t b = text.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return std::string();
    size_t e = text.find_last_not_of(" \t\r\n");
    return text.substr(b, e - b + 1);
}

constexpr uint64_t DOLLAR_LIMIT = 2147483648ull;  // 2^31: the register's arithmetic

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

namespace {

// The sign a bank writes around an amount: a leading or trailing minus or
// plus, parentheses, a DR or CR after it, a dollar sign before the digits.
// What is left is the number itself.
bool strip_sign(std::string& s, bool& negative, bool& has_sign) {
    negative = false;
    has_sign = false;
    // The word must follow a blank or a digit, in either case of letters: "60.00 DR" and "60.00dr"
    // count, "DR" alone does not.
    auto ends_with_word = [&](const char* word) {
        size_t n = std::strlen(word);
        if (s.size() <= n) return false;
        std::string tail = s.substr(s.size() - n);
        for (char& c : tail)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        char before = s[s.size() - n - 1];
        return tail == word && (before == ' ' || is_digit(before));
    };
    if (ends_with_word("DR") || ends_with_word("CR")) {
        // Asked again before s is shortened, because the lambda looks at s as it is at the time of
        // the call.
        negative = ends_with_word("DR");
        has_sign = true;
        s = trimmed(s.substr(0, s.size() - 2));
    }
    if (s.size() >= 2 && s.front() == '(' && s.back() == ')') {
        // Parentheses after a DR or CR would give two signs, so "(60.00) DR" is refused.
        if (has_sign) return false;
        negative = true;
        has_sign = true;
        s = trimmed(s.substr(1, s.size() - 2));
    }
    bool dollar_seen = false;
    size_t i = 0;
    // Takes a sign, a dollar sign and blanks in any order, so "-$25.05" and "$-25.05" both work. A
    // second sign or dollar sign ends the loop and stays in s, where the digit checks refuse it.
    for (; i < s.size(); ++i) {
        char c = s[i];
        if ((c == '-' || c == '+') && !has_sign) {
            has_sign = true;
            negative = c == '-';
        } else if (c == '$' && !dollar_seen) {
            dollar_seen = true;
        } else if (c != ' ') {
            break;
        }
    }
    s = s.substr(i);
    if (!s.empty() && (s.back() == '-' || s.back() == '+') && !has_sign) {
        negative = s.back() == '-';
        has_sign = true;
        s = trimmed(s.substr(0, s.size() - 1));
    }
    return true;
}

// The whole part: digits, grouped by threes when separators appear.
bool whole_dollars(const std::string& whole, char group, bool decimal_comma, uint64_t& dollars,
                   size_t& digits) {
    dollars = 0;
    digits = 0;
    size_t run = 0;
    bool grouped = false;
    for (char c : whole) {
        if (is_digit(c)) {
            dollars = dollars * 10 + static_cast<uint64_t>(c - '0');
            // Checked after each digit, so the value stays below 2^31 and the next multiplication
            // by ten cannot overflow 64 bits, however long the text.
            if (dollars >= DOLLAR_LIMIT) return false;
            ++digits;
            ++run;
        } else if (c == group || (decimal_comma && (c == ' ' || c == '\''))) {
            // The first group may have one to three digits, later ones exactly three: "1,234,567"
            // passes, while "1234,567" and ",567" fail.
            if (run == 0 || (grouped && run != 3) || (!grouped && run > 3)) return false;
            grouped = true;
            run = 0;
        } else {
            return false;
        }
    }
    // The last group has no separator after it, so it is checked here. An empty whole part passes
    // with no digits, which lets ".50" through.
    return !grouped || run == 3;
}

}  // namespace

AmountRead read_statement_amount(const std::string& raw, bool decimal_comma, Money& out,
                                 bool& has_sign) {
    std::string s = trimmed(raw);
    // Returns before has_sign is set, so the caller's value stands for an empty cell.
    if (s.empty()) return AMOUNT_EMPTY;
    bool negative = false;
    if (!strip_sign(s, negative, has_sign)) return AMOUNT_NOT_AMOUNT;
    const char mark = decimal_comma ? ',' : '.';
    const char group = decimal_comma ? '.' : ',';
    // Splits at the first mark. A second one falls into the fraction and fails its digit test, so
    // "1.2.3" is refused.
    size_t point = s.find(mark);
    std::string whole = point == std::string::npos ? s : s.substr(0, point);
    std::string fraction = point == std::string::npos ? std::string() : s.substr(point + 1);
    if (whole.empty() && fraction.empty()) return AMOUNT_NOT_AMOUNT;
    for (char c : fraction)
        if (!is_digit(c)) return AMOUNT_NOT_AMOUNT;
    uint64_t dollars = 0;
    size_t digits = 0;
    if (!whole_dollars(whole, group, decimal_comma, dollars, digits)) {
        // "25,05": a comma where a decimal point would be.
        size_t comma = s.rfind(',');
        // The amount is refused either way; this only picks the reason. One or two characters
        // after the last comma, with no point anywhere, are taken as a decimal comma.
        bool comma_decimal = !decimal_comma && comma != std::string::npos &&
                             s.size() - comma - 1 >= 1 && s.size() - comma - 1 <= 2 &&
                             s.find('.') == std::string::npos;
        return comma_decimal ? AMOUNT_COMMA_DECIMAL : AMOUNT_NOT_AMOUNT;
    }
    if (digits == 0 && fraction.empty()) return AMOUNT_NOT_AMOUNT;
    // Some banks write a third decimal that is always 0 ("-60.000").
    if (fraction.size() == 3 && fraction[2] == '0') fraction.pop_back();
    if (fraction.size() > 2) return AMOUNT_TOO_MANY_DECIMALS;
    unsigned cents = 0;
    if (fraction.size() >= 1) cents = static_cast<unsigned>(fraction[0] - '0') * 10;
    if (fraction.size() == 2) cents += static_cast<unsigned>(fraction[1] - '0');
    out = make_money(negative ? '-' : '+', static_cast<uint32_t>(dollars),
                     static_cast<uint16_t>(cents));
    return AMOUNT_OK;
}

bool parse_statement_amount(const std::string& raw, bool decimal_comma, Money& out) {
    bool has_sign = false;
    return read_statement_amount(raw, decimal_comma, out, has_sign) == AMOUNT_OK;
}

bool money_from_double(double value, Money& out) {
    if (!std::isfinite(value)) return false;
    double magnitude = std::fabs(value);
    // Tested before the conversion to an integer below, so the cents fit in 64 bits and the
    // dollars in 32.
    if (magnitude >= static_cast<double>(DOLLAR_LIMIT)) return false;
    double hundredths = magnitude * 100.0;
    double whole = std::nearbyint(hundredths);
    // 0.295 gives 29.5 hundredths, half a cent from a whole number, and is refused.
    if (std::fabs(hundredths - whole) > 1e-3) return false;
    uint64_t cents = static_cast<uint64_t>(whole);
    // signbit also sees the sign of a negative zero, so -0.0 becomes -0.00.
    out = make_money(std::signbit(value) ? '-' : '+', static_cast<uint32_t>(cents / 100),
                     static_cast<uint16_t>(cents % 100));
    return true;
}

char* put_decimal_digits(char* at, uint32_t v) {
    char* end = at + digit_count(v);
    char* p = end;
    // Fills the digits from the end backwards, which is why they are counted first. For 12345 it
    // writes 45, then 23, and leaves v at 1 for the single digit below.
    while (v >= 100) {
        p -= 2;
        std::memcpy(p, DIGIT_PAIRS + size_t{2} * (v % 100), 2);
        v /= 100;
    }
    if (v >= 10) {
        std::memcpy(p - 2, DIGIT_PAIRS + size_t{2} * v, 2);
    } else {
        p[-1] = static_cast<char>('0' + v);
    }
    return end;
}
