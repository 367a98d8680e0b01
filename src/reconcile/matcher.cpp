/*
 * Pairs statement items with register rows one to one, then works out the balances and the bank
 * form from the pairs. An index lists the transaction rows once, by check number or by signed
 * amount, and a shared taken flag per row stops two items from claiming the same one. Numbered
 * items are matched before the others, the rows left over become the outstanding list, and the
 * sums come last because they read both results.
 */
#include "reconcile/matcher.h"

#include <algorithm>
#include <cstdlib>
#include <unordered_map>

#include "console/exit_status.h"
#include "register/money.h"

// No bounds are checked, so the RowRef{-1, -1} of a NOT_IN_REGISTER item must never be passed
// here.
const Entry& entry_at(const AccountSeries& series, const RowRef& r) {
    return series.files[static_cast<size_t>(r.file)].data.slots[r.row];
}

// False when the file's save date or the comment's date cannot be read. On false, out may already
// have been written, so callers must go by the result.
bool row_date(const SeriesFile& file, int row, CalendarDate& out) {
    CalendarDate saved{};
    if (!parse_save_date(file.data.last_date, saved)) return false;
    const char* c = file.data.slots[row].comment;
    if (!comment_date(c, saved, out)) return false;
    // "12/03/26": the year written after the day.
    auto digit = [](char ch) { return ch >= '0' && ch <= '9'; };
    // The tests run left to right and stop at the first failure. The one on c[8] keeps
    // "12/03/1999" from being taken as year 19.
    if (c[5] == '/' && digit(c[6]) && digit(c[7]) && !digit(c[8])) {
        int year = full_year((c[6] - '0') * 10 + (c[7] - '0'));
        if (!valid_date(year, out.month, out.day)) return false;
        out.year = year;
    }
    return true;
}

namespace {

// Banks post card and ATM items days late, and a check days after it is written.
constexpr long DAYS_BEFORE_ROW = 3;
// Both ends are included: a row dated March 10 accepts items dated March 7 to March 20.
constexpr long DAYS_AFTER_ROW = 10;

bool marked(const Entry& e) {
    return e.mark != ' ';
}

// A signed amount as one key: -0.00 and +0.00 are the same.
long long amount_key(const Money& m) {
    // Widened before the multiplication, so large dollar figures do not overflow an int. Minus
    // 12.34 becomes -1234.
    long long cents = static_cast<long long>(m.dollars) * 100 + m.cents;
    return m.sign == '-' ? -cents : cents;
}

struct Row {
    RowRef ref;
    bool marked;
    bool has_date;
    // 0 when has_date is false, so it means nothing without that flag.
    long day;
};

// The rows of one amount without a check number.
struct AmountRows {
    std::vector<size_t> dated;             // by date, then series order
    std::vector<size_t> undated_unmarked;  // series order
    size_t next_undated = 0;               // the first not yet taken
    std::vector<size_t> undated_marked;
};

// A row is known everywhere by its position k in rows, and taken runs parallel to it. Positions
// follow series order, so a smaller k is an earlier row, and rows.size() stands for "none" in the
// searches.
struct Index {
    std::vector<Row> rows;  // every transaction row, series order
    std::vector<bool> taken;
    std::unordered_map<uint32_t, std::vector<size_t>> checks;  // number: rows, series order
    std::unordered_map<long long, AmountRows> amounts;
};

void build_index(const AccountSeries& series, Index& ix) {
    for (size_t f = 0; f < series.files.size(); ++f) {
        const SeriesFile& file = series.files[f];
        for (int r = 1; r < file.transactions_end; ++r) {
            const Entry& e = file.data.slots[r];
            CalendarDate d{};
            bool dated = row_date(file, r, d);
            ix.rows.push_back(
                Row{RowRef{static_cast<int>(f), r}, marked(e), dated, dated ? day_number(d) : 0});
        }
    }
    ix.taken.assign(ix.rows.size(), false);
    for (size_t k = 0; k < ix.rows.size(); ++k) {
        const Entry& e = entry_at(series, ix.rows[k].ref);
        // A numbered row with a plus sign enters neither map: no item can match it, and it ends as
        // outstanding if unmarked.
        if (e.number != 0) {
            if (e.amount.sign == '-') ix.checks[e.number].push_back(k);
            continue;
        }
        AmountRows& a = ix.amounts[amount_key(e.amount)];
        if (ix.rows[k].has_date)
            a.dated.push_back(k);
        else if (ix.rows[k].marked)
            a.undated_marked.push_back(k);
        else
            a.undated_unmarked.push_back(k);
    }
    // best_dated searches these lists by halves and stops early, so they must be sorted by day.
    // The stable sort keeps series order within a day.
    for (auto& [key, a] : ix.amounts)
        std::stable_sort(a.dated.begin(), a.dated.end(),
                         [&](size_t x, size_t y) { return ix.rows[x].day < ix.rows[y].day; });
}

// A check: the oldest row of its number and amount, else the oldest of its number.
void match_check(const AccountSeries& series, Index& ix, const StatementItem& item,
                 ItemMatch& out) {
    auto it = ix.checks.find(item.check_number);
    if (it == ix.checks.end()) return;
    size_t same = ix.rows.size(), differs = ix.rows.size();
    for (size_t k : it->second) {
        if (ix.taken[k]) continue;
        // The scan goes on past rows of another amount: with check 1042 entered as 20.00 and then
        // as 25.00, an item of 25.00 takes the second row.
        if (same_amount(entry_at(series, ix.rows[k].ref).amount, item.amount)) {
            same = k;
            break;
        }
        if (differs == ix.rows.size()) differs = k;
    }
    size_t k = same != ix.rows.size() ? same : differs;
    if (k == ix.rows.size()) return;
    ix.taken[k] = true;
    // AMOUNT_DIFFERS wins whether or not the row is marked. The row is taken all the same, so it
    // does not count as outstanding too.
    MatchKind kind = same == ix.rows.size() ? AMOUNT_DIFFERS
                     : ix.rows[k].marked    ? MATCHED_MARKED
                                            : MATCHED_UNMARKED;
    out = ItemMatch{kind, ix.rows[k].ref};
}

// Among the dated rows whose date fits the item's, the best not yet taken
// of the marked or unmarked ones: the nearest date, then the oldest.
size_t best_dated(const Index& ix, const AmountRows& a, const StatementItem& item,
                  bool want_marked) {
    size_t best = ix.rows.size();
    long best_distance = 0;
    long day = item.has_date ? day_number(item.date) : 0;
    auto from = a.dated.begin();
    // An item on day 100 starts at the first row of day 90 or later and stops after day 103. An
    // item without a date looks at every row of its amount.
    if (item.has_date)
        from = std::lower_bound(a.dated.begin(), a.dated.end(), day - DAYS_AFTER_ROW,
                                [&](size_t k, long d) { return ix.rows[k].day < d; });
    for (auto it = from; it != a.dated.end(); ++it) {
        const Row& r = ix.rows[*it];
        if (item.has_date && r.day > day + DAYS_BEFORE_ROW) break;
        if (ix.taken[*it] || r.marked != want_marked) continue;
        long distance = item.has_date ? std::labs(r.day - day) : 0;
        // With an item on day 100 and rows on days 98 and 102, both are 2 away and the earlier in
        // the series wins. For an undated item every distance is 0, so series order alone decides.
        if (best == ix.rows.size() || distance < best_distance ||
            (distance == best_distance && *it < best)) {
            best = *it;
            best_distance = distance;
        }
    }
    return best;
}

// Tries unmarked dated rows, then unmarked undated ones, then marked dated ones.
void match_amount(Index& ix, const StatementItem& item, ItemMatch& out) {
    auto it = ix.amounts.find(amount_key(item.amount));
    if (it == ix.amounts.end()) return;
    AmountRows& a = it->second;
    const size_t none = ix.rows.size();
    size_t k = best_dated(ix, a, item, false);
    if (k == none) {
        // Taken flags are never cleared during a run, so the cursor only moves forward and each
        // row is skipped once, however many items share the amount.
        while (a.next_undated < a.undated_unmarked.size() &&
               ix.taken[a.undated_unmarked[a.next_undated]])
            ++a.next_undated;
        if (a.next_undated < a.undated_unmarked.size()) k = a.undated_unmarked[a.next_undated];
    }
    if (k == none) k = best_dated(ix, a, item, true);
    if (k != none) {
        ix.taken[k] = true;
        out = ItemMatch{ix.rows[k].marked ? MATCHED_MARKED : MATCHED_UNMARKED, ix.rows[k].ref};
    } else if (!a.undated_marked.empty()) {
        // The row is only pointed at, not taken, so several items may name the same one.
        out = ItemMatch{ONLY_MARKED_BEFORE, ix.rows[a.undated_marked.back()].ref};
    }
}

// Items in the order of their dates, whichever way the bank lists them,
// so that equal amounts pair with the rows in the order they were typed.
std::vector<size_t> date_order(const Statement& statement) {
    std::vector<size_t> order(statement.items.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        const StatementItem& x = statement.items[a];
        const StatementItem& y = statement.items[b];
        // Undated items go last: they accept a row of any date, and going first they could use up
        // one that a dated item needs.
        if (x.has_date != y.has_date) return x.has_date;
        return x.has_date && compare_dates(x.date, y.date) < 0;
    });
    return order;
}

Money zero() {
    return make_money('+', 0, 0);
}

// The figures: the balance after marking, the difference, the bank's form.
void sum_up(const AccountSeries& series, const Statement& statement, Reconciliation& out) {
    // The series must hold at least one file. A negative last_row falls back to slot 0.
    const SeriesFile& last = series.files.back();
    int last_slot = last.last_row < 0 ? 0 : last.last_row;
    out.balance_now = last.data.slots[last_slot].balance;
    out.balance_after = out.balance_now;
    BankForm& b = out.bank;
    b = BankForm{zero(), zero(), zero(), last.data.slots[last_slot].total,
                 zero(), zero(), zero(), zero()};
    bool missing_or_differs = false;
    out.not_in_register.clear();
    for (size_t i = 0; i < out.items.size(); ++i) {
        const ItemMatch& m = out.items[i];
        const StatementItem& item = statement.items[i];
        if (m.kind == MATCHED_UNMARKED)
            out.balance_after = add_money(out.balance_after, entry_at(series, m.row).amount);
        // A statement amount of -25.00 against a row of -20.00 adds -5.00.
        if (m.kind == AMOUNT_DIFFERS)
            b.differences = add_money(
                b.differences, money_difference(item.amount, entry_at(series, m.row).amount));
        if (m.kind == NOT_IN_REGISTER) out.not_in_register.push_back(item);
        // ONLY_MARKED_BEFORE counts in this sum although it is left out of not_in_register.
        if (m.kind == NOT_IN_REGISTER || m.kind == ONLY_MARKED_BEFORE)
            b.missing = add_money(b.missing, item.amount);
        if (m.kind == AMOUNT_DIFFERS || m.kind == NOT_IN_REGISTER || m.kind == ONLY_MARKED_BEFORE)
            missing_or_differs = true;
    }
    for (const RowRef& r : out.outstanding) {
        const Money& a = entry_at(series, r).amount;
        if (a.sign == '-')
            b.outstanding = add_money(b.outstanding, negate_money(a));
        else
            b.deposits_in_transit = add_money(b.deposits_in_transit, a);
    }
    // Without an ending balance the difference and the adjusted figures stay zero, and the status
    // cannot be EXIT_NORMAL.
    out.has_difference = statement.has_ending_balance;
    out.difference = zero();
    if (out.has_difference) {
        out.difference = money_difference(statement.ending_balance, out.balance_after);
        b.adjusted_bank = money_difference(
            add_money(statement.ending_balance, b.deposits_in_transit), b.outstanding);
        b.adjusted_register = add_money(add_money(b.register_total, b.missing), b.differences);
        b.unexplained = money_difference(b.adjusted_bank, b.adjusted_register);
    }
    // The sign is not looked at, so -0.00 is balanced too. Outstanding rows alone do not prevent
    // EXIT_NORMAL.
    bool balanced = out.has_difference && out.difference.dollars == 0 && out.difference.cents == 0;
    out.status = balanced && !missing_or_differs ? EXIT_NORMAL : EXIT_DIFFERENCES;
}

}  // namespace

void reconcile_statement(const AccountSeries& series, const Statement& statement,
                         Reconciliation& out) {
    Index ix;
    build_index(series, ix);
    // The matchers return without writing when they find nothing, so this starting value is the
    // answer for an unmatched item.
    out.items.assign(statement.items.size(), ItemMatch{NOT_IN_REGISTER, RowRef{-1, -1}});
    std::vector<size_t> order = date_order(statement);
    // Checks first, by number; an unnumbered item never takes a check's row.
    for (size_t i : order)
        if (statement.items[i].check_number != 0)
            match_check(series, ix, statement.items[i], out.items[i]);
    // A numbered item that found no row is not tried again here by amount.
    for (size_t i : order)
        if (statement.items[i].check_number == 0)
            match_amount(ix, statement.items[i], out.items[i]);
    out.outstanding.clear();
    // Must follow both passes, since an untaken row is outstanding only once every item has had
    // its turn.
    for (size_t k = 0; k < ix.rows.size(); ++k)
        if (!ix.taken[k] && !ix.rows[k].marked) out.outstanding.push_back(ix.rows[k].ref);
    sum_up(series, statement, out);
}
