/*
 * Turns the matcher's result into screen lines that can be accepted, re-paired or added one at a
 * time, and turns those lines back into a reconciliation for saving, printing and the exit status.
 * Rows are claimed through chosen_by, which stores positions in lines, so the lines must keep
 * their order once built. build_pairing and refresh_pairing compute the balance and the
 * outstanding rows afresh through recompute. The key functions adjust the same figures in place
 * and must leave them as recompute would.
 */
#include "reconcile_screen/pairing.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>

#include "console/exit_status.h"
#include "register/money.h"

namespace {

bool marked(const Entry& e) {
    return e.mark != ' ';
}

// A signed amount and a check number as one key; -0.00 is +0.00.
uint64_t row_key(uint32_t number, const Money& m) {
    // Cents take bits 0 to 39, the sign bit 40 and the number the bits from 41 up, so cents must
    // stay below 2^40 and the number below 2^23. Check 1041 for -25.00 becomes 1041 << 41 | 1 <<
    // 40 | 2500.
    uint64_t cents = static_cast<uint64_t>(m.dollars) * 100 + m.cents;
    uint64_t negative = cents != 0 && m.sign == '-' ? 1 : 0;
    return static_cast<uint64_t>(number) << 41 | negative << 40 | cents;
}

// Rows count from 1, so row 1 falls on its file's offset: with offsets 0 and 5, row 3 of file 1
// has index 7. file_offset must be filled first.
size_t flat_index(const Pairing& p, const RowRef& r) {
    return p.file_offset[static_cast<size_t>(r.file)] + static_cast<size_t>(r.row - 1);
}

// The matcher's window: the bank's date from 3 days before the row's to 10 after.
constexpr long DAYS_BEFORE_ROW = 3;
constexpr long DAYS_AFTER_ROW = 10;

// Whether a row without a check number may pair with the item by its
// dates, and whether the pair is then certain.
bool dates_fit(const AccountSeries& series, const RowRef& r, const StatementItem& item,
               bool& certain) {
    CalendarDate d{};
    bool dated = row_date(series.files[static_cast<size_t>(r.file)], r.row, d);
    // certain says only that both dates are known; whether they fit is the return value.
    certain = dated && item.has_date;
    // A missing date does not rule the row out: it stays a candidate, but the pair then waits for
    // the user to accept it.
    if (!certain) return true;
    long gap = day_number(item.date) - day_number(d);
    // A row dated the 10th takes bank dates from the 7th to the 20th, both included.
    return gap >= -DAYS_BEFORE_ROW && gap <= DAYS_AFTER_ROW;
}

Money zero() {
    return make_money('+', 0, 0);
}

Money line_amount(const AccountSeries& series, const Statement& statement, const PairLine& l) {
    if (l.added) return line_item(statement, l).amount;
    // Needs a chosen row. Callers come here with a line that is accepted or passes can_accept, or,
    // in add_line, with added already set.
    return entry_at(series, l.candidates[static_cast<size_t>(l.chosen)]).amount;
}

// Starts again from balance_now, so repeated calls do not add up. chosen_by and file_offset must
// already match the series.
void recompute(const AccountSeries& series, const Statement& statement, Pairing& p) {
    p.balance_accepted = p.balance_now;
    for (const PairLine& l : p.lines)
        if (l.accepted)
            p.balance_accepted = add_money(p.balance_accepted, line_amount(series, statement, l));
    p.outstanding.clear();
    for (size_t f = 0; f < series.files.size(); ++f)
        for (int r = 1; r < series.files[f].transactions_end; ++r) {
            RowRef ref{static_cast<int>(f), r};
            // A chosen row leaves the list even while its pair is not accepted. Walking upward
            // gives the series order that the binary searches in next_candidate depend on.
            if (!marked(entry_at(series, ref)) && p.chosen_by[flat_index(p, ref)] < 0)
                p.outstanding.push_back(ref);
        }
}

using RowIndex = std::unordered_map<uint64_t, std::vector<RowRef>>;

// The rows a statement item may pair with, as the matcher pairs them:
// checks by number and amount (a row with sign '-'), the rest by amount
// among the rows without a number; only rows not marked yet.
RowIndex unmarked_rows(const AccountSeries& series) {
    RowIndex unmarked;
    for (size_t f = 0; f < series.files.size(); ++f)
        for (int r = 1; r < series.files[f].transactions_end; ++r) {
            RowRef ref{static_cast<int>(f), r};
            const Entry& e = entry_at(series, ref);
            if (marked(e) || (e.number != 0 && e.amount.sign != '-')) continue;
            // Rows with equal keys gather in series order, and candidates_of keeps that order.
            unmarked[row_key(e.number, e.amount)].push_back(ref);
        }
    return unmarked;
}

// An item's candidates among them: a check by its number, any other item
// only where the dates fit.
std::vector<RowRef> candidates_of(const AccountSeries& series, const RowIndex& unmarked,
                                  const StatementItem& item) {
    std::vector<RowRef> out;
    // Keeps the number within the bits row_key has for it: 123456789 would lose its top bits in
    // the shift and could land on another check's key.
    if (item.check_number > UINT16_MAX) return out;
    auto found = unmarked.find(row_key(item.check_number, item.amount));
    if (found == unmarked.end()) return out;
    for (const RowRef& r : found->second) {
        bool certain = false;
        if (item.check_number != 0 || dates_fit(series, r, item, certain)) out.push_back(r);
    }
    return out;
}

}  // namespace

void build_pairing(const AccountSeries& series, const Statement& statement,
                   const Reconciliation& matched, Pairing& out) {
    out = Pairing{};
    size_t rows = 0;
    for (const SeriesFile& f : series.files) {
        out.file_offset.push_back(rows);
        // transactions_end is one past the last transaction row, so 6 gives five entries; 0 gives
        // none instead of a negative count.
        rows += static_cast<size_t>(std::max(0, f.transactions_end - 1));
    }
    out.chosen_by.assign(rows, -1);

    // Built once for the whole statement, so that each item costs a lookup and not a walk through
    // the series.
    const RowIndex unmarked = unmarked_rows(series);

    // Items and pending items together in date order, the undated last.
    std::vector<PairLine> order;
    for (size_t i = 0; i < statement.items.size(); ++i)
        order.push_back(PairLine{false, i, NOT_IN_REGISTER, {}, -1, false, false});
    for (size_t i = 0; i < statement.pending.size(); ++i)
        order.push_back(PairLine{true, i, NOT_IN_REGISTER, {}, -1, false, false});
    // The stable sort leaves items of the same date in statement order, with pending ones after
    // the others because they were pushed last.
    std::stable_sort(order.begin(), order.end(), [&](const PairLine& a, const PairLine& b) {
        const StatementItem& x = line_item(statement, a);
        const StatementItem& y = line_item(statement, b);
        // Two undated items fall through to the next line, which gives false both ways; they count
        // as equal, as the sort requires.
        if (x.has_date != y.has_date) return x.has_date;
        return x.has_date && compare_dates(x.date, y.date) < 0;
    });
    for (PairLine line : order) {
        if (line.pending) {
            out.lines.push_back(line);
            continue;
        }
        const StatementItem& item = statement.items[line.item];
        const ItemMatch& m = matched.items[line.item];
        line.kind = m.kind;
        if (m.kind == MATCHED_UNMARKED || m.kind == NOT_IN_REGISTER)
            line.candidates = candidates_of(series, unmarked, item);
        // A check is certain by its number and amount alone; for other items dates_fit decides
        // below.
        bool certain = item.check_number != 0;
        if (m.kind != NOT_IN_REGISTER) {
            auto at = std::find_if(
                line.candidates.begin(), line.candidates.end(),
                [&](const RowRef& r) { return r.file == m.row.file && r.row == m.row.row; });
            // Kinds that skipped the lookup have an empty list, and the matcher's row may also be
            // missing from a filled one. The list then becomes that single row, so that chosen has
            // something to index; assign invalidates the iterator, hence the new one.
            if (at == line.candidates.end()) {
                line.candidates.assign(1, m.row);
                at = line.candidates.begin();
            }
            line.chosen = static_cast<int>(at - line.candidates.begin());
            // out.lines.size() is the position this line gets from the push_back below, so the
            // claim has to come before it.
            if (m.kind != ONLY_MARKED_BEFORE)
                out.chosen_by[flat_index(out, m.row)] = static_cast<int>(out.lines.size());
            if (item.check_number == 0) dates_fit(series, m.row, item, certain);
        }
        line.accepted = m.kind == MATCHED_UNMARKED && certain;
        out.lines.push_back(line);
    }
    out.balance_now = matched.balance_now;
    out.has_ending = statement.has_ending_balance;
    out.ending = statement.ending_balance;
    // Comes last because it reads the lines, chosen_by, file_offset and balance_now set above.
    recompute(series, statement, out);
}

// Keeps the lines with their choices and accepted flags, and rebuilds only what follows from them
// and the row counts. balance_now is not read from the series here, so a caller that changed the
// series sets it first, and the candidates must already name rows of the new series.
void refresh_pairing(const AccountSeries& series, const Statement& statement, Pairing& p) {
    p.file_offset.clear();
    size_t rows = 0;
    for (const SeriesFile& f : series.files) {
        p.file_offset.push_back(rows);
        rows += static_cast<size_t>(std::max(0, f.transactions_end - 1));
    }
    p.chosen_by.assign(rows, -1);
    for (size_t k = 0; k < p.lines.size(); ++k) {
        const RowRef* r = chosen_row(p.lines[k]);
        if (r != nullptr && p.lines[k].kind != ONLY_MARKED_BEFORE)
            p.chosen_by[flat_index(p, *r)] = static_cast<int>(k);
    }
    recompute(series, statement, p);
}

const StatementItem& line_item(const Statement& statement, const PairLine& line) {
    return line.pending ? statement.pending[line.item] : statement.items[line.item];
}

std::vector<StatementItem> items_added(const Statement& statement, const Pairing& p) {
    std::vector<StatementItem> items;
    // show_saved hands the planned rows to the accepted added lines in this same order, so the two
    // walks must agree.
    for (const PairLine& l : p.lines)
        if (l.added && l.accepted) items.push_back(line_item(statement, l));
    return items;
}

// The pointer leads into line.candidates and lasts only until that list changes.
const RowRef* chosen_row(const PairLine& line) {
    if (line.pending || line.added || line.chosen < 0) return nullptr;
    return &line.candidates[static_cast<size_t>(line.chosen)];
}

bool can_accept(const PairLine& line) {
    return !line.pending && (line.added || (line.kind == MATCHED_UNMARKED && line.chosen >= 0));
}

// Rows claimed by other lines do not count: with three candidates, one chosen here and one by
// another line, the result is 1.
int free_candidates(const Pairing& p, size_t line) {
    const PairLine& l = p.lines[line];
    if (l.pending || l.added || (l.kind != MATCHED_UNMARKED && l.kind != NOT_IN_REGISTER)) return 0;
    int n = 0;
    for (size_t k = 0; k < l.candidates.size(); ++k)
        if (static_cast<int>(k) != l.chosen && p.chosen_by[flat_index(p, l.candidates[k])] < 0) ++n;
    return n;
}

// Adding and pairing exclude each other: once Enter has found a row the kind is no longer
// NOT_IN_REGISTER, and while added is set free_candidates gives 0.
bool can_add(const PairLine& line) {
    return !line.pending && line.kind == NOT_IN_REGISTER && line.chosen < 0 && !line.added;
}

// A key changes one line: the balance moves by its amount, and only Enter
// changes the outstanding rows, one row in and one out, so that a key
// costs the same however long the series.
bool toggle_accepted(const AccountSeries& series, const Statement& statement, Pairing& p,
                     size_t line) {
    PairLine& l = p.lines[line];
    if (!can_accept(l)) return false;
    // Read before added is cleared below, since line_amount uses that flag to pick the statement
    // item; an added line has no chosen row to fall back on.
    Money amount = line_amount(series, statement, l);
    l.accepted = !l.accepted;
    // An added item taken back is not added.
    if (l.added && !l.accepted) l.added = false;
    p.changed = true;
    p.balance_accepted = l.accepted ? add_money(p.balance_accepted, amount)
                                    : money_difference(p.balance_accepted, amount);
    return true;
}

bool next_candidate(const AccountSeries&, const Statement&, Pairing& p, size_t line) {
    // Past this check at least one candidate exists, so n - 1 and the remainder by n are valid.
    if (free_candidates(p, line) == 0) return false;
    PairLine& l = p.lines[line];
    size_t n = l.candidates.size();
    size_t from = l.chosen < 0 ? n - 1 : static_cast<size_t>(l.chosen);
    // With three candidates and index 1 chosen, the order tried is 2, 0, 1; with none chosen, from
    // is 2 and the first try is 0. The line's own row is passed over because it is claimed.
    for (size_t step = 1; step <= n; ++step) {
        size_t k = (from + step) % n;
        size_t flat = flat_index(p, l.candidates[k]);
        if (p.chosen_by[flat] >= 0) continue;
        // Only the claim moves here; a line that was already MATCHED_UNMARKED keeps its accepted
        // flag with the new row.
        if (l.chosen >= 0)
            p.chosen_by[flat_index(p, l.candidates[static_cast<size_t>(l.chosen)])] = -1;
        p.chosen_by[flat] = static_cast<int>(line);
        // A row found for an item the register seemed not to have: a
        // proposal, accepted only by Space.
        if (l.kind == NOT_IN_REGISTER) {
            // The new kind is what lets can_accept take the line.
            l.kind = MATCHED_UNMARKED;
            l.accepted = false;
        }
        auto in_order = [](const RowRef& a, const RowRef& b) {
            return a.file != b.file ? a.file < b.file : a.row < b.row;
        };
        const RowRef& taken = l.candidates[k];
        auto out = std::lower_bound(p.outstanding.begin(), p.outstanding.end(), taken, in_order);
        if (out != p.outstanding.end() && out->file == taken.file && out->row == taken.row)
            p.outstanding.erase(out);
        // The row given up returns to its sorted place. This needs the old index, so chosen is
        // overwritten only afterwards.
        if (l.chosen >= 0) {
            const RowRef& left = l.candidates[static_cast<size_t>(l.chosen)];
            p.outstanding.insert(
                std::lower_bound(p.outstanding.begin(), p.outstanding.end(), left, in_order), left);
        }
        // Every candidate has the item's amount: the balance stays.
        l.chosen = static_cast<int>(k);
        p.changed = true;
        return true;
    }
    return false;
}

bool add_line(const AccountSeries& series, const Statement& statement, Pairing& p, size_t line) {
    PairLine& l = p.lines[line];
    if (!can_add(l)) return false;
    // Set before line_amount is called, which would otherwise index candidates with -1.
    l.added = true;
    l.accepted = true;
    p.changed = true;
    p.balance_accepted = add_money(p.balance_accepted, line_amount(series, statement, l));
    return true;
}

Money pairing_difference(const Pairing& p) {
    return money_difference(p.ending, p.balance_accepted);
}

void accepted_reconciliation(const AccountSeries& series, const Statement& statement,
                             const Pairing& p, Reconciliation& out) {
    out = Reconciliation{};
    // Indexed by the item's place in the statement, not by its line on the screen.
    out.items.assign(statement.items.size(), ItemMatch{NOT_IN_REGISTER, RowRef{-1, -1}});
    std::vector<bool> taken(p.chosen_by.size(), false);
    const SeriesFile& last = series.files.back();
    BankForm& b = out.bank;
    b = BankForm{zero(), zero(), zero(), last.data.slots[std::max(0, last.last_row)].total,
                 zero(), zero(), zero(), zero()};
    bool missing_or_differs = false;
    for (const PairLine& l : p.lines) {
        // A pending line's index counts in statement.pending and would hit an unrelated entry of
        // out.items.
        if (l.pending) continue;
        const StatementItem& item = statement.items[l.item];
        const RowRef* row = chosen_row(l);
        if (l.kind == MATCHED_MARKED || l.kind == AMOUNT_DIFFERS || l.kind == ONLY_MARKED_BEFORE) {
            out.items[l.item] = ItemMatch{l.kind, *row};
            if (l.kind != ONLY_MARKED_BEFORE) taken[flat_index(p, *row)] = true;
        } else if (row != nullptr && l.accepted) {
            out.items[l.item] = ItemMatch{MATCHED_UNMARKED, *row};
            taken[flat_index(p, *row)] = true;
        }
        // A proposal not accepted is still NOT_IN_REGISTER here, and its row counts as outstanding
        // below. For -40.00 both adjusted balances drop by 40.00, so unexplained does not move.
        MatchKind k = out.items[l.item].kind;
        if (k == AMOUNT_DIFFERS)
            b.differences = add_money(b.differences,
                                      money_difference(item.amount, entry_at(series, *row).amount));
        if (k == NOT_IN_REGISTER) out.not_in_register.push_back(item);
        if (k == NOT_IN_REGISTER || k == ONLY_MARKED_BEFORE)
            b.missing = add_money(b.missing, item.amount);
        // An item about to be added is still listed as missing, but does not by itself make the
        // status EXIT_DIFFERENCES.
        if (k == AMOUNT_DIFFERS || k == ONLY_MARKED_BEFORE ||
            (k == NOT_IN_REGISTER && !(l.added && l.accepted)))
            missing_or_differs = true;
    }
    for (size_t f = 0; f < series.files.size(); ++f)
        for (int r = 1; r < series.files[f].transactions_end; ++r) {
            RowRef ref{static_cast<int>(f), r};
            // Unlike p.outstanding, this list includes rows that a line has chosen but not
            // accepted.
            if (taken[flat_index(p, ref)] || marked(entry_at(series, ref))) continue;
            out.outstanding.push_back(ref);
            const Money& a = entry_at(series, ref).amount;
            // Payments are summed without their sign, so -30.00 adds 30.00, and the total is
            // subtracted from the bank's side below.
            if (a.sign == '-')
                b.outstanding = add_money(b.outstanding, negate_money(a));
            else
                b.deposits_in_transit = add_money(b.deposits_in_transit, a);
        }
    out.balance_now = p.balance_now;
    out.balance_after = p.balance_accepted;
    out.has_difference = p.has_ending;
    out.difference = zero();
    if (out.has_difference) {
        out.difference = pairing_difference(p);
        b.adjusted_bank =
            money_difference(add_money(p.ending, b.deposits_in_transit), b.outstanding);
        b.adjusted_register = add_money(add_money(b.register_total, b.missing), b.differences);
        b.unexplained = money_difference(b.adjusted_bank, b.adjusted_register);
    }
    // Without an ending balance this is false, so the status is EXIT_DIFFERENCES even when each
    // item is paired.
    bool balanced = out.has_difference && out.difference.dollars == 0 && out.difference.cents == 0;
    out.status = balanced && !missing_or_differs ? EXIT_NORMAL : EXIT_DIFFERENCES;
}
