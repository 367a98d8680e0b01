/*
 * Turns amounts and check numbers as banks write them into values the register can hold. The text
 * parser takes off parentheses, signs and the dollar sign, then builds dollars and cents in
 * integers alone, so no rounding enters; the conversion from a double has to round and checks how
 * far it moved the value. Both set out only on success, so a caller can try a second reading after
 * a failed one.
 */
#include "reconcile/statement_amount.h"

#include <cmath>
#include <cstdint>

namespace {

constexpr uint64_t DOLLAR_LIMIT = 2147483648ull;  // 2^31: the register's arithmetic

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

bool parse_statement_amount(const std::string& raw, bool decimal_comma, Money& out) {
    std::string s = trimmed(raw);
    bool negative = false;
    if (s.size() >= 2 && s.front() == '(' && s.back() == ')') {
        negative = true;
        s = trimmed(s.substr(1, s.size() - 2));
    }
    // Signs and one dollar sign before the number, or a trailing minus.
    bool sign_seen = negative, dollar_seen = false;
    // A second sign or dollar sign stops the loop and is refused further down as a character that
    // is no digit. Parentheses count as the sign, so "(-5.00)" is refused.
    size_t i = 0;
    for (; i < s.size(); ++i) {
        char c = s[i];
        if ((c == '-' || c == '+') && !sign_seen) {
            sign_seen = true;
            negative = c == '-';
        } else if (c == '$' && !dollar_seen) {
            dollar_seen = true;
        } else if (c == ' ') {
            continue;
        } else {
            break;
        }
    }
    s = s.substr(i);
    if (!s.empty() && s.back() == '-' && !sign_seen) {
        negative = true;
        s = trimmed(s.substr(0, s.size() - 1));
    }
    const char mark = decimal_comma ? ',' : '.';
    const char group = decimal_comma ? '.' : ',';
    // The split is at the first mark; a second one falls into the fraction and is refused there.
    size_t point = s.find(mark);
    std::string whole = point == std::string::npos ? s : s.substr(0, point);
    std::string fraction = point == std::string::npos ? std::string() : s.substr(point + 1);
    if (whole.empty() && fraction.empty()) return false;
    if (fraction.size() > 2) return false;
    for (char c : fraction)
        if (!is_digit(c)) return false;

    // The whole part: digits, grouped by threes when separators appear.
    uint64_t dollars = 0;
    size_t digits = 0, run = 0;
    bool grouped = false;
    for (size_t k = 0; k < whole.size(); ++k) {
        char c = whole[k];
        if (is_digit(c)) {
            dollars = dollars * 10 + static_cast<uint64_t>(c - '0');
            // Tested after each digit, so dollars is below 2^31 before the next multiplication and
            // a long run of digits cannot wrap the 64 bits.
            if (dollars >= DOLLAR_LIMIT) return false;
            ++digits;
            ++run;
        } else if (c == group || (decimal_comma && (c == ' ' || c == '\''))) {
            // The first group may have one to three digits, each later one exactly three.
            // 1,234,567 passes; 1234,567 fails here with a run of 4, and 12,34 fails after the
            // loop with a run of 2.
            if (run == 0 || (grouped && run != 3) || (!grouped && run > 3)) return false;
            grouped = true;
            run = 0;
        } else {
            return false;
        }
    }
    if (grouped && run != 3) return false;
    if (digits == 0 && fraction.empty()) return false;
    unsigned cents = 0;
    if (fraction.size() >= 1) cents = static_cast<unsigned>(fraction[0] - '0') * 10;
    if (fraction.size() == 2) cents += static_cast<unsigned>(fraction[1] - '0');
    out = make_money(negative ? '-' : '+', static_cast<uint32_t>(dollars),
                     static_cast<uint16_t>(cents));
    return true;
}

bool money_from_double(double value, Money& out) {
    // A NaN compares false with everything, so it would pass the tests below and reach the integer
    // cast, which is undefined for it.
    if (!std::isfinite(value)) return false;
    double magnitude = std::fabs(value);
    if (magnitude >= static_cast<double>(DOLLAR_LIMIT)) return false;
    double hundredths = magnitude * 100.0;
    double whole = std::nearbyint(hundredths);
    // 12.345 gives 1234.5, half a cent from a whole number, and is refused rather than rounded.
    if (std::fabs(hundredths - whole) > 1e-3) return false;
    uint64_t cents = static_cast<uint64_t>(whole);
    out = make_money(std::signbit(value) ? '-' : '+', static_cast<uint32_t>(cents / 100),
                     static_cast<uint16_t>(cents % 100));
    return true;
}

std::string trimmed(const std::string& text) {
    size_t b = text.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return std::string();
    size_t e = text.find_last_not_of(" \t\r\n");
    return text.substr(b, e - b + 1);
}

uint32_t statement_check_number(const std::string& text) {
    if (text.empty() || text.size() > 9) return 0;
    for (char c : text)
        if (c < '0' || c > '9') return 0;
    // Nine digits reach at most 999999999, which fits 32 bits and keeps stoul from throwing.
    return static_cast<uint32_t>(std::stoul(text));
}
