/*
 * Reads the less regular fields of a statement: dates in several layouts, check numbers inside a
 * description, and column names reduced to a comparable key. parse_statement_date drops a time,
 * splits the rest into exactly three parts and hands them to numeric_date or named_month_date,
 * depending on whether all three are digits; valid_date has the last word. looks_like_date is a
 * looser test of the characters alone.
 */
#include "reconcile/statement_fields.h"

#include <cstring>
#include <vector>

#include "reconcile/statement_fields.h"
#include "register/money.h"

namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

bool is_letter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

const char* const MONTHS[12] = {"january",   "february", "march",    "april",
                                "may",       "june",     "july",     "august",
                                "september", "october",  "november", "december"};

// 1..12 for a month's name or its first three letters ("Sept" too), else 0.
int month_number(const std::string& word) {
    std::string w = lower_text(word);
    if (w.size() < 3) return 0;
    // Compares only as many letters as the word has, so "Sept" matches index 8 and gives 9. A word
    // longer than the name fails at the name's end.
    for (int m = 0; m < 12; ++m)
        if (std::strncmp(MONTHS[m], w.c_str(), w.size()) == 0) return m + 1;
    return 0;
}

// The date without a time after it: "10/03/2026 12:00:00 AM" and
// "2026-10-03T00:00:00" give the day alone. False for text after the day
// that is not a time.
bool without_time(const std::string& s, std::string& day) {
    size_t t = s.find('T');
    // Index 10 is right after "2026-10-03"; requiring the T there, with a digit behind it, keeps
    // other words with a T from being cut.
    if (t == 10 && s.size() > 11 && is_digit(s[11])) {
        day = s.substr(0, 10);
        return true;
    }
    size_t colon = s.find(':');
    if (colon == std::string::npos) {
        day = s;
        return true;
    }
    // The time begins after the last blank before the first colon, index 10 in "10/03/2026
    // 12:00:00 AM".
    size_t space = s.rfind(' ', colon);
    if (space == std::string::npos) return false;
    for (size_t i = space + 1; i < s.size(); ++i) {
        char c = s[i];
        if (!is_digit(c) && c != ':' && c != '.' && c != ' ' && !is_letter(c)) return false;
    }
    day = trimmed(s.substr(0, space));
    return true;
}

// The words and numbers of a date, split at blanks, commas, slashes,
// dashes and dots, with the mark that followed each.
struct DatePart {
    std::string text;
    char after;
};

std::vector<DatePart> date_parts(const std::string& s) {
    std::vector<DatePart> parts;
    std::string cur;
    for (char c : s) {
        if (c == ' ' || c == ',' || c == '/' || c == '-' || c == '.') {
            // Another mark replaces a blank before it, so "10 / 03 / 2026" records '/' after 10
            // and 03. In "Oct 3, 2026" the blank after the comma changes nothing.
            if (!cur.empty())
                parts.push_back({cur, c});
            else if (!parts.empty() && parts.back().after == ' ')
                parts.back().after = c;
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) parts.push_back({cur, '\0'});
    return parts;
}

bool all_digits(const std::string& s) {
    if (s.empty()) return false;
    for (char c : s)
        if (!is_digit(c)) return false;
    return true;
}

// Expects a nonempty run of digits, as stoi throws on text without a number; the length test rules
// out overflow.
int number_of(const std::string& s) {
    return s.size() > 4 ? -1 : std::stoi(s);
}

// The mark, the same in both places, decides the order: 03/10/2026 is March 10, 03.10.2026 is
// October 3. Dashes are read only year first, so "10-03-2026" is refused, and a two-digit year
// needs slashes. Ranges are not checked here; a month of 13 goes on to valid_date.
bool numeric_date(const std::vector<DatePart>& p, CalendarDate& d) {
    char mark = p[0].after;
    if (p[1].after != mark) return false;
    const std::string &a = p[0].text, &b = p[1].text, &c = p[2].text;
    if (mark == '-' && a.size() == 4 && b.size() <= 2 && c.size() <= 2) {
        d = {number_of(a), number_of(b), number_of(c)};
        return true;
    }
    if (c.size() != 4 && !(mark == '/' && c.size() == 2)) return false;
    if (a.size() > 2 || b.size() > 2) return false;
    int year = c.size() == 2 ? full_year(number_of(c)) : number_of(c);
    if (mark == '/')
        d = {year, number_of(a), number_of(b)};
    else if (mark == '.')
        d = {year, number_of(b), number_of(a)};
    else
        return false;
    return true;
}

// The month may stand first or second, as in "Oct 3, 2026" or "3 Oct 2026"; the year comes last
// with four digits. The marks between them do not matter.
bool named_month_date(const std::vector<DatePart>& p, CalendarDate& d) {
    int month = month_number(p[0].text);
    size_t day_at = 1;
    if (month == 0) {
        month = month_number(p[1].text);
        day_at = 0;
    }
    const std::string& day = p[day_at].text;
    if (month == 0 || !all_digits(day) || day.size() > 2 || p[2].text.size() != 4 ||
        !all_digits(p[2].text))
        return false;
    d = {number_of(p[2].text), month, number_of(day)};
    return true;
}

}  // namespace

std::string lower_text(const std::string& text) {
    std::string s = text;
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

bool parse_statement_date(const std::string& raw, CalendarDate& out) {
    std::string day;
    if (!without_time(trimmed(raw), day)) return false;
    std::vector<DatePart> parts = date_parts(day);
    if (parts.size() != 3) return false;
    CalendarDate d{};
    bool numbers =
        all_digits(parts[0].text) && all_digits(parts[1].text) && all_digits(parts[2].text);
    if (numbers ? !numeric_date(parts, d) : !named_month_date(parts, d)) return false;
    // out is assigned only after this test, so a refused text leaves the caller's date as it was.
    if (!valid_date(d.year, d.month, d.day)) return false;
    out = d;
    return true;
}

// Checks characters and words, not layout: "1043" and "12.50" pass although parse_statement_date
// refuses both, while "Store 12" fails at its word.
bool looks_like_date(const std::string& raw) {
    std::string s = trimmed(raw);
    bool digit = false;
    std::string word;
    auto word_ok = [&]() {
        std::string w = lower_text(word);
        bool ok =
            w.empty() || w == "t" || w == "z" || w == "am" || w == "pm" || month_number(w) != 0;
        word.clear();
        return ok;
    };
    for (char c : s) {
        if (is_digit(c)) {
            digit = true;
            if (!word_ok()) return false;
        } else if (is_letter(c)) {
            word += c;
        } else if (std::strchr("/-.:, ", c) != nullptr) {
            if (!word_ok()) return false;
        } else {
            return false;
        }
    }
    return word_ok() && digit;
}

// Walks p over optional parts in a fixed order after "check" or "chk": "CHECK PAID #1041" gives
// 1041. A candidate with no digits, with a letter right after them or with a number that reads as
// 0 does not end the search, so a later one can still match.
uint32_t check_number_in_text(const std::string& raw) {
    std::string s = lower_text(raw);
    for (size_t at = 0; at < s.size(); ++at) {
        if (at > 0 && is_letter(s[at - 1])) continue;
        size_t p;
        if (s.compare(at, 5, "check") == 0)
            p = at + 5;
        else if (s.compare(at, 3, "chk") == 0)
            p = at + 3;
        else
            continue;
        auto skip_blanks = [&]() {
            while (p < s.size() && s[p] == ' ') ++p;
        };
        skip_blanks();
        if (s.compare(p, 4, "paid") == 0) p += 4;
        skip_blanks();
        // "no." is tried before "no" so that its dot is consumed; a dot left over would hide the
        // digits.
        if (s.compare(p, 6, "number") == 0)
            p += 6;
        else if (s.compare(p, 3, "no.") == 0)
            p += 3;
        else if (s.compare(p, 2, "no") == 0)
            p += 2;
        else if (p < s.size() && s[p] == '#')
            ++p;
        skip_blanks();
        size_t start = p;
        while (p < s.size() && is_digit(s[p])) ++p;
        if (p == start || (p < s.size() && is_letter(s[p]))) continue;
        uint32_t n = statement_check_number(s.substr(start, p - start));
        if (n != 0) return n;
    }
    return 0;
}

// "Check No." and "check_no" both become "checkno". A name without ASCII letters or digits gives
// an empty key.
std::string column_key(const std::string& name) {
    std::string key;
    for (char c : lower_text(name))
        if (is_digit(c) || (c >= 'a' && c <= 'z')) key += c;
    return key;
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
    // Only zeros may follow the point: "1043.0" and "1043." become "1043", while "1043.5" gives 0.
    if (point != std::string::npos) {
        if (point == 0 || text.find_first_not_of('0', point + 1) != std::string::npos) return 0;
        text.resize(point);
    }
    size_t first = text.find_first_not_of('0');
    std::string digits = first == std::string::npos ? std::string() : text.substr(first);
    if (digits.empty() || digits.size() > 9) return 0;
    for (char c : digits)
        if (c < '0' || c > '9') return 0;
    return static_cast<uint32_t>(std::stoul(digits));
}
