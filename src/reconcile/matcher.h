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
    // No row but one marked on an earlier statement, without a date, has
    // the amount: a difference, never a match (row is that row).
    ONLY_MARKED_BEFORE,
};

// What became of one statement item.
struct ItemMatch {
    MatchKind kind;
    RowRef row;  // not used for NOT_IN_REGISTER
};

// The reconciliation as banks print it on the back of a statement.
struct BankForm {
    Money deposits_in_transit;  // unmarked deposits no item speaks of
    Money outstanding;          // unmarked checks and withdrawals, as a positive sum
    Money adjusted_bank;        // ending balance + deposits in transit - outstanding
    Money register_total;       // the register's balance of every row (Tot)
    Money missing;              // the statement's items the register lacks
    Money differences;          // statement - register for the amounts that differ
    Money adjusted_register;    // register_total + missing + differences
    Money unexplained;          // adjusted_bank - adjusted_register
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
    // The items "on the statement, not in the register", in statement order.
    std::vector<StatementItem> not_in_register;
    BankForm bank;  // when has_difference
};

// A row's date: its comment's leading MM/DD (as Alt-D types it) or
// MM/DD/YY, the year of an MM/DD worked out from its file's save date.
bool row_date(const SeriesFile& file, int row, CalendarDate& out);

// Statuses of the command.

// Checks match by number (a row after row 0 with that number and sign '-'),
// whatever the dates. Every other item matches, by the same signed amount,
// an unmatched row without a check number: an undated row, or a dated one
// when the item's date is from 3 days before to 10 days after the row's;
// unmarked rows first, then the nearest date, then the oldest. A row
// already marked matches only when its date fits. Rows 0 and the
// new-entry row never match. The series' rows are indexed once, so the
// work grows with the rows plus the items.
void reconcile_statement(const AccountSeries& series, const Statement& statement,
                         Reconciliation& out);
