// What the check numbers of a series say: missing, used twice, out of order,
// void, and the checks and deposits still out, as a report.
#pragma once
#include <string>
#include <vector>

#include "series/account_series.h"
#include "series/series_dates.h"

// A row of the series: file index and slot.
struct CheckRow {
    int file;
    int row;
};

// Numbers never used between two used ones, or a jump between two runs.
struct NumberGap {
    unsigned first;   // the first number not used
    unsigned last;    // the last one
    bool jump;        // more than a hundred apart: a new run, not missing checks
    CheckRow before;  // the row of the number below the gap
    CheckRow after;   // the row of the number above it
};

struct CheckFindings {
    unsigned check_count;
    unsigned lowest;
    unsigned highest;
    std::vector<NumberGap> gaps;
    std::vector<std::vector<CheckRow>> used_twice;            // per number, every row holding it
    std::vector<std::pair<CheckRow, CheckRow>> out_of_order;  // the check, the check before it
    std::vector<CheckRow> void_checks;
    std::vector<CheckRow> outstanding;  // dated oldest first, then undated
    Money outstanding_sum;
    std::vector<CheckRow> deposits_in_transit;
    Money deposits_sum;
};

// A jump between two used numbers larger than this starts a new run.
constexpr unsigned LARGEST_GAP = 100;
// The ages past which an outstanding check is marked.
constexpr long FIRST_AGE_MARK = 90;
constexpr long SECOND_AGE_MARK = 180;

// Reads the check rows (rows after row 0 with a number) of the series.
CheckFindings find_check_findings(const AccountSeries& series,
                                  const std::vector<std::vector<RowDate>>& dates);

// Whether the findings show a fault: something missing, used twice or out
// of order.
bool findings_show_fault(const CheckFindings& findings);

// The report, ages counted to as_of.
std::string format_checks_report(const AccountSeries& series,
                                 const std::vector<std::vector<RowDate>>& dates,
                                 const CheckFindings& findings, const CalendarDate& as_of);
