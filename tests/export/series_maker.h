// Test series written the way the program writes them: totals, balances and
// carry-over rows computed with the register's own arithmetic.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "register/register.h"

struct RowSpec {
    uint16_t number;
    char mark;  // ' ', 'X' or 'O'
    char sign;
    uint32_t dollars;
    uint16_t cents;
    const char* comment;
};

// One file: its rows after row 0 and its save date (mm/dd/yy).
struct FileSpec {
    std::vector<RowSpec> rows;
    const char* date;
};

struct SeriesTotals {
    Money total;    // Tot of the last row of the series
    Money balance;  // Bal of the last row of the series
};

// Writes checking.001 ... and checking.act (the last wanted) in the current
// directory. opening is row 0 of the first file; the active file ends with a
// new-entry row numbered after the last check.
SeriesTotals write_series(RowSpec opening, const std::vector<FileSpec>& files);
// The name of file i of n in such a series.
std::string series_name(size_t i, size_t n);
