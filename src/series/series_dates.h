// Calendar dates for the companion commands: the save date of a file and the
// MM/DD a comment may start with.
#pragma once
#include <string>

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
// Two-digit years: 70..99 are 1970..1999, 00..69 are 2000..2069.
int full_year(int two_digit_year);
// A file's last_date, mm/dd/yy.
bool parse_save_date(const char* text, CalendarDate& out);
// The date a comment names with its leading MM/DD (as Alt-D types it): in
// the year of the save date, or the year before when that day would come
// after the save date. False when the comment does not start with a date.
bool comment_date(const char* comment, const CalendarDate& saved, CalendarDate& out);
// YYYY-MM-DD with the separator given.
std::string format_date(const CalendarDate& d, char separator);
