// One field of a statement as banks write it: its dates, a check number
// in a description, a column's name.
#pragma once
#include <cstdint>
#include <string>

#include "series/series_dates.h"

// MM/DD/YYYY, M/D/YYYY, MM/DD/YY (slash dates are month first, as US banks
// write them), YYYY-MM-DD, each perhaps followed by a time ("12:00:00 AM",
// "T00:00:00"); month names ("Oct 3 2026", "3 Oct 2026", "October 3, 2026",
// "03-Oct-2026"); DD.MM.YYYY (dotted dates are day first).
bool parse_statement_date(const std::string& text, CalendarDate& out);

// Whether text looks meant as a date (digits and the marks, words and times
// of the forms above) even when it names no real day: "2026-13-01" does, a
// title or a disclaimer does not.
bool looks_like_date(const std::string& text);

// The check number a description names: "CHECK 1041", "Check #1041",
// "CHECK # 1041", "Check Paid # 1041", "CHK 1041", "CHECK NO. 1041",
// "Check 0001041". 0 when it names none.
uint32_t check_number_in_text(const std::string& text);

// A column's name as the readers compare it: lower case, letters and
// digits only ("Check or Slip #" is "checkorslip").
std::string column_key(const std::string& name);

// The text in lower case, for the words the readers look for.
std::string lower_text(const std::string& text);

// What the readers share: text without the blanks and line ends around it,
// and a check number as the bank writes it: digits, perhaps after '#', with
// leading zeros ("0001041") or a spreadsheet's ".0" ("1043.0"); at most nine
// digits; 0 for anything else.
std::string trimmed(const std::string& text);
uint32_t statement_check_number(const std::string& text);
