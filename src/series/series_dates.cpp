#include "series/series_dates.h"

#include <cstdio>

#include "console/exit_status.h"

namespace {

bool two_digits(const char* s, int& out) {
    if (s[0] < '0' || s[0] > '9' || s[1] < '0' || s[1] > '9') return false;
    out = (s[0] - '0') * 10 + (s[1] - '0');
    return true;
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// What a comment's leading date says: month and day, and the year when it
// is written as MM/DD/YY (0 otherwise).
bool comment_day(const char* comment, int& month, int& day, int& year) {
    if (!two_digits(comment, month) || comment[2] != '/' || !two_digits(comment + 3, day))
        return false;
    // "12/03/26" or "12/03 Rent": the day must not run on into more digits.
    if (is_digit(comment[5])) return false;
    year = 0;
    int yy = 0;
    if (comment[5] == '/' && two_digits(comment + 6, yy) && !is_digit(comment[8]))
        year = full_year(yy);
    return month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

constexpr int DAYS_OUT_OF_ORDER = 31;

CalendarDate date_of_day_number(long z) {
    z += 719468;
    long era = (z >= 0 ? z : z - 146096) / 146097;
    long doe = z - era * 146097;
    long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    long mp = (5 * doy + 2) / 153;
    int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    int year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
    return CalendarDate{year, month, day};
}

// The latest year for month/day on or before saved and, when there is a
// next dated row, no more than a month after it; false when that year has
// no such day.
bool latest_year(int month, int day, const CalendarDate& saved, const CalendarDate* next,
                 CalendarDate& out) {
    CalendarDate limit = saved;
    if (next != nullptr && day_number(*next) + DAYS_OUT_OF_ORDER < day_number(saved))
        limit = date_of_day_number(day_number(*next) + DAYS_OUT_OF_ORDER);
    int year = limit.year;
    if (month > limit.month || (month == limit.month && day > limit.day)) --year;
    // A February 29 of a year without one is a typing error, not a day
    // years back (it would carry every row before it along).
    if (!valid_date(year, month, day)) return false;
    out = CalendarDate{year, month, day};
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

long day_number(const CalendarDate& d) {
    // The civil-from-days count with March as the first month of the year.
    long y = d.year - (d.month <= 2 ? 1 : 0);
    long era = (y >= 0 ? y : y - 399) / 400;
    long yoe = y - era * 400;
    long mp = (d.month + 9) % 12;
    long doy = (153 * mp + 2) / 5 + d.day - 1;
    long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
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
    if (is_digit(comment[5])) return false;
    CalendarDate date{saved.year, m, d};
    if (m > saved.month || (m == saved.month && d > saved.day)) date.year -= 1;
    if (!valid_date(date.year, m, d)) return false;
    out = date;
    return true;
}

int comment_date_length(const char* comment) {
    int month = 0, day = 0, year = 0;
    if (!comment_day(comment, month, day, year)) return 0;
    return year != 0 ? 8 : 5;
}

std::string format_date(const CalendarDate& d, char separator) {
    char out[48];
    std::snprintf(out, sizeof out, "%04d%c%02d%c%02d", d.year, separator, d.month, separator,
                  d.day);
    return out;
}

int date_series_rows(const AccountSeries& series, std::vector<std::vector<RowDate>>& dates,
                     std::string& error) {
    size_t n = series.files.size();
    std::vector<CalendarDate> saved(n);
    for (size_t f = 0; f < n; ++f) {
        if (!parse_save_date(series.files[f].data.last_date, saved[f])) {
            error = account_path(series.dir, series.files[f].name) + ": its save date \"" +
                    series.files[f].data.last_date + "\" cannot be read";
            return EXIT_REFUSED;
        }
    }
    dates.assign(n, {});
    for (size_t f = 0; f < n; ++f)
        dates[f].assign(static_cast<size_t>(series.files[f].transactions_end),
                        RowDate{saved[f], false});

    // Back from the last row: each year from its file's save date and the
    // next dated row. Row 0 (opening or carry-over) is never dated itself.
    bool have_next = false;
    CalendarDate next{};
    for (size_t f = n; f-- > 0;) {
        const SeriesFile& file = series.files[f];
        for (int row = file.transactions_end - 1; row >= 1; --row) {
            int month = 0, day = 0, year = 0;
            if (!comment_day(file.data.slots[row].comment, month, day, year)) continue;
            CalendarDate d{};
            if (year != 0) {
                if (!valid_date(year, month, day)) continue;
                d = CalendarDate{year, month, day};
            } else if (!latest_year(month, day, saved[f], have_next ? &next : nullptr, d)) {
                continue;
            }
            dates[f][static_cast<size_t>(row)] = RowDate{d, true};
            next = d;
            have_next = true;
        }
    }

    if (!have_next) {
        // No row names its day: each file's save date, kept from going back
        // where a closed file was saved again after a later one.
        CalendarDate earliest = saved[n - 1];
        for (size_t f = n; f-- > 0;) {
            if (compare_dates(saved[f], earliest) < 0) earliest = saved[f];
            for (RowDate& r : dates[f]) r.date = earliest;
        }
        return 0;
    }
    // Forward: an undated row takes the dated row before it; those before the
    // first dated row take that one's date, which 'next' holds now.
    CalendarDate last = next;
    for (size_t f = 0; f < n; ++f)
        for (RowDate& r : dates[f]) {
            if (r.from_comment)
                last = r.date;
            else
                r.date = last;
        }
    return 0;
}
