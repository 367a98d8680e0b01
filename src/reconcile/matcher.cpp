#include "reconcile/matcher.h"

#include <algorithm>

#include "register/money.h"

const Entry& entry_at(const AccountSeries& series, const RowRef& r) {
    return series.files[static_cast<size_t>(r.file)].data.slots[r.row];
}

namespace {

bool marked(const Entry& e) {
    return e.mark != ' ';
}

}  // namespace

void reconcile_statement(const AccountSeries& series, const Statement& statement,
                         Reconciliation& out) {
    // Every transaction row of the series in order: rows 1 .. before the new-entry row.
    std::vector<RowRef> rows;
    for (size_t f = 0; f < series.files.size(); ++f)
        for (int r = 1; r < series.files[f].transactions_end; ++r)
            rows.push_back(RowRef{static_cast<int>(f), r});
    std::vector<bool> taken(rows.size(), false);

    out.items.assign(statement.items.size(), ItemMatch{NOT_IN_REGISTER, RowRef{-1, -1}});
    auto take = [&](size_t item, size_t row, MatchKind kind) {
        taken[row] = true;
        out.items[item] = ItemMatch{kind, rows[row]};
    };

    // Items in the order of their dates, whichever way the bank lists them,
    // so that equal amounts pair with the rows in the order they were typed.
    std::vector<size_t> order(statement.items.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        const StatementItem& x = statement.items[a];
        const StatementItem& y = statement.items[b];
        if (x.has_date != y.has_date) return x.has_date;
        return x.has_date && compare_dates(x.date, y.date) < 0;
    });

    // Checks first, by number; an unnumbered item never takes a check's row.
    for (size_t i : order) {
        const StatementItem& item = statement.items[i];
        if (item.check_number == 0) continue;
        size_t same = rows.size(), differs = rows.size();
        for (size_t k = 0; k < rows.size() && same == rows.size(); ++k) {
            const Entry& e = entry_at(series, rows[k]);
            if (taken[k] || e.number != item.check_number || e.amount.sign != '-') continue;
            if (same_amount(e.amount, item.amount))
                same = k;
            else if (differs == rows.size())
                differs = k;
        }
        if (same != rows.size())
            take(i, same, marked(entry_at(series, rows[same])) ? MATCHED_MARKED : MATCHED_UNMARKED);
        else if (differs != rows.size())
            take(i, differs, AMOUNT_DIFFERS);
    }

    // Then by amount among the rows without a check number: the oldest row
    // not yet marked; failing that the newest marked one, since the older
    // marked rows were matched by earlier statements.
    for (size_t i : order) {
        const StatementItem& item = statement.items[i];
        if (item.check_number != 0) continue;
        size_t found = rows.size();
        for (size_t k = 0; k < rows.size(); ++k) {
            const Entry& e = entry_at(series, rows[k]);
            if (taken[k] || e.number != 0 || marked(e) || !same_amount(e.amount, item.amount))
                continue;
            found = k;
            break;
        }
        for (size_t k = rows.size(); found == rows.size() && k-- > 0;) {
            const Entry& e = entry_at(series, rows[k]);
            if (taken[k] || e.number != 0 || !marked(e) || !same_amount(e.amount, item.amount))
                continue;
            found = k;
        }
        if (found != rows.size())
            take(i, found,
                 marked(entry_at(series, rows[found])) ? MATCHED_MARKED : MATCHED_UNMARKED);
    }

    out.outstanding.clear();
    for (size_t k = 0; k < rows.size(); ++k)
        if (!taken[k] && !marked(entry_at(series, rows[k]))) out.outstanding.push_back(rows[k]);

    const SeriesFile& last = series.files.back();
    int last_slot = last.last_row < 0 ? 0 : last.last_row;
    out.balance_now = last.data.slots[last_slot].balance;
    out.balance_after = out.balance_now;
    bool missing_or_differs = false;
    for (const ItemMatch& m : out.items) {
        if (m.kind == MATCHED_UNMARKED)
            out.balance_after = add_money(out.balance_after, entry_at(series, m.row).amount);
        if (m.kind == AMOUNT_DIFFERS || m.kind == NOT_IN_REGISTER) missing_or_differs = true;
    }
    out.has_difference = statement.has_ending_balance;
    out.difference = make_money('+', 0, 0);
    if (out.has_difference)
        out.difference = money_difference(statement.ending_balance, out.balance_after);
    bool balanced = out.has_difference && out.difference.dollars == 0 && out.difference.cents == 0;
    out.status = balanced && !missing_or_differs ? RECONCILED : DIFFERENCES_REMAIN;
}
