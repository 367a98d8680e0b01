#include "series/series_dates.h"

#include <cstdio>

namespace {

bool two_digits(const char* s, int& out) {
    if (s[0] < '0' || s[0] > '9' || s[1] < '0' || s[1] > '9') return false;
    out = (s[0] - '0') * 10 + (s[1] - '0');
    return true;
}

}  // namespace

bool valid_date(int year, int month, int day) {
    static const int DAYS[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) return false;
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    int days = DAYS[month - 1] + (month == 2 && leap ? 1 : 0);
    return day <= days;
}

int compare_dates(const CalendarDate& a, const CalendarDate& b) {
    if (a.year != b.year) return a.year < b.year ? -1 : 1;
    if (a.month != b.month) return a.month < b.month ? -1 : 1;
    if (a.day != b.day) return a.day < b.day ? -1 : 1;
    return 0;
}

int full_year(int two_digit_year) {
    return two_digit_year >= 70 ? 1900 + two_digit_year : 2000 + two_digit_year;
}

bool parse_save_date(const char* text, CalendarDate& out) {
    int m = 0, d = 0, y = 0;
    if (!two_digits(text, m) || text[2] != '/' || !two_digits(text + 3, d) || text[5] != '/' ||
        !two_digits(text + 6, y) || text[8] != '\0')
        return false;
    CalendarDate date{full_year(y), m, d};
    if (!valid_date(date.year, date.month, date.day)) return false;
    out = date;
    return true;
}

bool comment_date(const char* comment, const CalendarDate& saved, CalendarDate& out) {
    int m = 0, d = 0;
    if (!two_digits(comment, m) || comment[2] != '/' || !two_digits(comment + 3, d)) return false;
    // "12/03/26" or "12/03 Rent": the day must not run on into more digits.
    char after = comment[5];
    if (after >= '0' && after <= '9') return false;
    CalendarDate date{saved.year, m, d};
    if (m > saved.month || (m == saved.month && d > saved.day)) date.year -= 1;
    if (!valid_date(date.year, m, d)) return false;
    out = date;
    return true;
}

std::string format_date(const CalendarDate& d, char separator) {
    char out[48];
    std::snprintf(out, sizeof out, "%04d%c%02d%c%02d", d.year, separator, d.month, separator,
                  d.day);
    return out;
}
