// Matching a statement against the rows of the series, one to one.
#pragma once
#include <vector>

#include "reconcile/statement.h"
#include "series/account_series.h"

// A row of the series: the file's index in AccountSeries::files, the slot.
struct RowRef {
    int file;
    int row;
};

// The row r of the series.
const Entry& entry_at(const AccountSeries& series, const RowRef& r);

// How a statement item stands against the register.
enum MatchKind {
    MATCHED_MARKED,    // matched, the row already marked
    MATCHED_UNMARKED,  // matched, the row not yet marked: what --mark marks
    AMOUNT_DIFFERS,    // the check of that number, another amount
    NOT_IN_REGISTER,   // on the statement only
};

// What became of one statement item.
struct ItemMatch {
    MatchKind kind;
    RowRef row;  // not used for NOT_IN_REGISTER
};

// The statement against the series: what the report shows and --mark marks.
struct Reconciliation {
    std::vector<ItemMatch> items;     // one per statement item, in its order
    std::vector<RowRef> outstanding;  // unmarked rows no item speaks of, in series order
    Money balance_now;                // Bal of the last row of the series
    Money balance_after;              // the same after marking the MATCHED_UNMARKED rows
    bool has_difference;              // a statement ending balance to compare with
    Money difference;                 // ending balance - balance_after
    int status;                       // 0 reconciled, 1 differences remain
};

// Statuses of the command.
constexpr int RECONCILED = 0;
constexpr int DIFFERENCES_REMAIN = 1;

// Checks match by number (a row after row 0 with that number and sign '-');
// every other item matches, by the same signed amount, the first unmatched
// unnumbered row that is not yet marked, or failing that the latest marked
// one. Rows 0 and the new-entry row never match.
void reconcile_statement(const AccountSeries& series, const Statement& statement,
                         Reconciliation& out);
