// What the reconcile screen works on: each statement item with the rows it
// may pair with, which pairs are accepted, and the figures they make.
#pragma once
#include <cstddef>
#include <vector>

#include "reconcile/matcher.h"
#include "reconcile/statement.h"

// One statement item on the screen.
struct PairLine {
    bool pending;                    // an item the bank lists as pending
    size_t item;                     // its index in Statement::items, or in pending
    MatchKind kind;                  // as it stands now
    std::vector<RowRef> candidates;  // rows it may pair with, in series order
    int chosen;                      // index into candidates; -1: no row
    bool accepted;                   // marked at save (added first when added)
    bool added;                      // A: a new row made from the item
};

// The whole screen's state. Outstanding rows are the unmarked rows that no
// line has chosen, in series order.
struct Pairing {
    std::vector<PairLine> lines;  // in the statement's date order
    std::vector<RowRef> outstanding;
    Money balance_now;       // Bal of the last row of the series
    Money balance_accepted;  // the same after the accepted pairs and added items
    bool has_ending;
    Money ending;
    bool changed;  // a key changed something since the start or the last save
    // Per transaction row of the series (file by file, rows 1 on): the line
    // that has chosen it, or -1.
    std::vector<int> chosen_by;
    std::vector<size_t> file_offset;  // the first flat index of each file
};

// From the matcher's result: its pairs proposed, those it is certain of
// accepted (a check by its number and amount; any other item by its amount
// and a row whose date is within the matcher's window).
void build_pairing(const AccountSeries& series, const Statement& statement,
                   const Reconciliation& matched, Pairing& out);

// The rows' index, the figures and the outstanding rows again, after the
// series changed under the lines (a save marked and added rows).
void refresh_pairing(const AccountSeries& series, const Statement& statement, Pairing& p);

// The statement item of a line.
const StatementItem& line_item(const Statement& statement, const PairLine& line);
// The items to add at a save: the added lines accepted, in the lines' order.
std::vector<StatementItem> items_added(const Statement& statement, const Pairing& p);

// The row a line pairs with now, or nullptr.
const RowRef* chosen_row(const PairLine& line);
// Whether Space can accept the line, Enter give it another row, A add it.
bool can_accept(const PairLine& line);
int free_candidates(const Pairing& p, size_t line);  // other rows Enter can choose
bool can_add(const PairLine& line);

// The keys' changes; each returns false (nothing changed) where it does not apply.
bool toggle_accepted(const AccountSeries& series, const Statement& statement, Pairing& p,
                     size_t line);
bool next_candidate(const AccountSeries& series, const Statement& statement, Pairing& p,
                    size_t line);
bool add_line(const AccountSeries& series, const Statement& statement, Pairing& p, size_t line);

// Ending balance less balance_accepted (only with an ending balance).
Money pairing_difference(const Pairing& p);

// The reconciliation the screen stands for: the accepted pairs as the
// pairs --mark marks, every other line as not paired (MATCHED_MARKED,
// AMOUNT_DIFFERS and ONLY_MARKED_BEFORE as found), the rows no accepted
// pair takes outstanding, the figures of balance_accepted (the items to
// be added in it too, as they are added marked) and the bank's form.
void accepted_reconciliation(const AccountSeries& series, const Statement& statement,
                             const Pairing& p, Reconciliation& out);
