// Calendar dates for the companion commands: the save date of a file, the
// MM/DD a comment may start with, and the date of every row of a series.
#pragma once
#include <string>
#include <vector>

#include "series/account_series.h"

// A day, the year in full (1990, not 90).
struct CalendarDate {
    int year;
    int month;
    int day;
};

// A real day of the Gregorian calendar.
bool valid_date(int year, int month, int day);
// Negative, zero or positive as a is before, on or after b.
int compare_dates(const CalendarDate& a, const CalendarDate& b);
// Days since 1970-01-01 (negative before it), for ages and day counts.
long day_number(const CalendarDate& d);
// Two-digit years: 70..99 are 1970..1999, 00..69 are 2000..2069.
int full_year(int two_digit_year);
// A file's last_date, mm/dd/yy.
bool parse_save_date(const char* text, CalendarDate& out);
// The date a comment names with its leading MM/DD (as Alt-D types it): in
// the year of the save date, or the year before when that day would come
// after the save date. False when the comment does not start with a date.
// One comment alone; the rows of a series are dated by date_series_rows.
bool comment_date(const char* comment, const CalendarDate& saved, CalendarDate& out);
// How many characters of the comment its leading date takes: 5 for MM/DD,
// 8 for MM/DD/YY, 0 when it starts with no date.
int comment_date_length(const char* comment);
// YYYY-MM-DD with the separator given.
std::string format_date(const CalendarDate& d, char separator);

// The date of one row, and whether its own comment gave it.
struct RowDate {
    CalendarDate date;
    bool from_comment;
};

// Dates every row of the series: dates[f][row] for file f, rows 0 to
// transactions_end - 1. A row's date is its comment's MM/DD or MM/DD/YY.
// An MM/DD's year, going back from the last row: the latest that puts it on
// or before its own file's save date and no more than 31 days after the next
// dated row's date (a month back means a year turned). A row without a date
// takes the date of the dated row before it, or after it when none is before;
// the opening row takes the first row's date; a series without any dated row
// takes its files' save dates. Nothing depends on the day this runs. 0, or
// EXIT_REFUSED with a message in error (a file whose save date cannot be read).
int date_series_rows(const AccountSeries& series, std::vector<std::vector<RowDate>>& dates,
                     std::string& error);
