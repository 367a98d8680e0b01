/*
 * Turns the text of a bank's cells into register values: amounts into Money, check numbers into
 * integers. An amount goes through fixed steps: trimmed takes off the blanks, strip_sign removes
 * the sign and dollar sign, the rest is split at the decimal mark, whole_dollars checks and adds
 * up the dollars, and the cents come from the fraction. Doubles take a separate path through
 * money_from_double. The output amount is written only on success.
 */
#include "reconcile/statement_amount.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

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
    // Matches in either case, but only after a blank or a digit and never as the whole text:
    // "60.00dr" ends with the word, "DR" alone does not.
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
        negative = ends_with_word("DR");
        has_sign = true;
        s = trimmed(s.substr(0, s.size() - 2));
    }
    if (s.size() >= 2 && s.front() == '(' && s.back() == ')') {
        // An amount has one sign, so "(60.00) DR" is refused here. "-60.00 DR" keeps its minus in
        // the text, and whole_dollars then refuses it.
        if (has_sign) return false;
        negative = true;
        has_sign = true;
        s = trimmed(s.substr(1, s.size() - 2));
    }
    bool dollar_seen = false;
    size_t i = 0;
    // Sign, dollar sign and blanks may come in any order: "-$25.05" and "$ -25.05" both leave
    // "25.05". A second sign or dollar sign ends the loop.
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
            // Tested after every digit, so dollars is below 2^31 before each multiplication and
            // the 64-bit value cannot overflow, however long the text.
            if (dollars >= DOLLAR_LIMIT) return false;
            ++digits;
            ++run;
        } else if (c == group || (decimal_comma && (c == ' ' || c == '\''))) {
            // run counts the digits since the last separator. The first group has one to three,
            // later ones exactly three: "1,234" passes with runs of 1 and 3, "1234,567" fails at
            // the comma with a run of 4, and "25,05" fails only at the end with a run of 2.
            if (run == 0 || (grouped && run != 3) || (!grouped && run > 3)) return false;
            grouped = true;
            run = 0;
        } else {
            return false;
        }
    }
    return !grouped || run == 3;
}

}  // namespace

AmountRead read_statement_amount(const std::string& raw, bool decimal_comma, Money& out,
                                 bool& has_sign) {
    std::string s = trimmed(raw);
    if (s.empty()) return AMOUNT_EMPTY;
    bool negative = false;
    if (!strip_sign(s, negative, has_sign)) return AMOUNT_NOT_AMOUNT;
    const char mark = decimal_comma ? ',' : '.';
    const char group = decimal_comma ? '.' : ',';
    size_t point = s.find(mark);
    std::string whole = point == std::string::npos ? s : s.substr(0, point);
    std::string fraction = point == std::string::npos ? std::string() : s.substr(point + 1);
    // One side may be empty but not both: ".50" is 50 cents and "25." is 25 dollars.
    if (whole.empty() && fraction.empty()) return AMOUNT_NOT_AMOUNT;
    for (char c : fraction)
        if (!is_digit(c)) return AMOUNT_NOT_AMOUNT;
    uint64_t dollars = 0;
    size_t digits = 0;
    if (!whole_dollars(whole, group, decimal_comma, dollars, digits)) {
        // "25,05": a comma where a decimal point would be.
        size_t comma = s.rfind(',');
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
    // NaN has to be turned away first: it compares false with both limits below and would reach
    // the integer cast.
    if (!std::isfinite(value)) return false;
    double magnitude = std::fabs(value);
    if (magnitude >= static_cast<double>(DOLLAR_LIMIT)) return false;
    double hundredths = magnitude * 100.0;
    double whole = std::nearbyint(hundredths);
    // 0.295 gives about 29.5 hundredths, half a cent from a whole one, and is refused instead of
    // rounded. 1234.56 gives 123456, which splits into 1234 dollars and 56 cents.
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

uint32_t statement_check_number(const std::string& raw) {
    std::string text = trimmed(raw);
    if (!text.empty() && text[0] == '#') text = trimmed(text.substr(1));
    // Spreadsheets write a number column as "1043.0".
    size_t point = text.find('.');
    if (point != std::string::npos) {
        if (point == 0 || text.find_first_not_of('0', point + 1) != std::string::npos) return 0;
        text.resize(point);
    }
    size_t first = text.find_first_not_of('0');
    std::string digits = first == std::string::npos ? std::string() : text.substr(first);
    // Counted without leading zeros, nine digits fit a uint32_t. Text that was all zeros is empty
    // by now and gives 0.
    if (digits.empty() || digits.size() > 9) return 0;
    for (char c : digits)
        if (c < '0' || c > '9') return 0;
    return static_cast<uint32_t>(std::stoul(digits));
}
