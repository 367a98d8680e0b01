#include "reconcile_screen/pairing.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>

#include "register/money.h"

namespace {

bool marked(const Entry& e) {
    return e.mark != ' ';
}

// A signed amount and a check number as one key; -0.00 is +0.00.
uint64_t row_key(uint32_t number, const Money& m) {
    uint64_t cents = static_cast<uint64_t>(m.dollars) * 100 + m.cents;
    uint64_t negative = cents != 0 && m.sign == '-' ? 1 : 0;
    return static_cast<uint64_t>(number) << 41 | negative << 40 | cents;
}

size_t flat_index(const Pairing& p, const RowRef& r) {
    return p.file_offset[static_cast<size_t>(r.file)] + static_cast<size_t>(r.row - 1);
}

Money line_amount(const AccountSeries& series, const Statement& statement, const PairLine& l) {
    if (l.added) return statement.items[l.item].amount;
    return entry_at(series, l.candidates[static_cast<size_t>(l.chosen)]).amount;
}

void recompute(const AccountSeries& series, const Statement& statement, Pairing& p) {
    p.balance_accepted = p.balance_now;
    for (const PairLine& l : p.lines)
        if (l.accepted)
            p.balance_accepted = add_money(p.balance_accepted, line_amount(series, statement, l));
    p.outstanding.clear();
    for (size_t f = 0; f < series.files.size(); ++f)
        for (int r = 1; r < series.files[f].transactions_end; ++r) {
            RowRef ref{static_cast<int>(f), r};
            if (!marked(entry_at(series, ref)) && p.chosen_by[flat_index(p, ref)] < 0)
                p.outstanding.push_back(ref);
        }
}

}  // namespace

void build_pairing(const AccountSeries& series, const Statement& statement,
                   const Reconciliation& matched, Pairing& out) {
    out = Pairing{};
    size_t rows = 0;
    for (const SeriesFile& f : series.files) {
        out.file_offset.push_back(rows);
        rows += static_cast<size_t>(std::max(0, f.transactions_end - 1));
    }
    out.chosen_by.assign(rows, -1);

    // The rows a statement item may pair with, as the matcher pairs them:
    // checks by number and amount (a row with sign '-'), the rest by amount
    // among the rows without a number; only rows not marked yet.
    std::unordered_map<uint64_t, std::vector<RowRef>> unmarked;
    for (size_t f = 0; f < series.files.size(); ++f)
        for (int r = 1; r < series.files[f].transactions_end; ++r) {
            RowRef ref{static_cast<int>(f), r};
            const Entry& e = entry_at(series, ref);
            if (marked(e) || (e.number != 0 && e.amount.sign != '-')) continue;
            unmarked[row_key(e.number, e.amount)].push_back(ref);
        }

    std::vector<size_t> order(statement.items.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        const StatementItem& x = statement.items[a];
        const StatementItem& y = statement.items[b];
        if (x.has_date != y.has_date) return x.has_date;
        return x.has_date && compare_dates(x.date, y.date) < 0;
    });
    for (size_t i : order) {
        const StatementItem& item = statement.items[i];
        const ItemMatch& m = matched.items[i];
        PairLine line{i, m.kind, {}, -1, false, false};
        if (m.kind == MATCHED_UNMARKED || m.kind == NOT_IN_REGISTER) {
            if (item.check_number <= UINT16_MAX) {
                auto found = unmarked.find(row_key(item.check_number, item.amount));
                if (found != unmarked.end()) line.candidates = found->second;
            }
        }
        if (m.kind != NOT_IN_REGISTER) {
            auto at = std::find_if(
                line.candidates.begin(), line.candidates.end(),
                [&](const RowRef& r) { return r.file == m.row.file && r.row == m.row.row; });
            if (at == line.candidates.end()) {
                line.candidates.assign(1, m.row);
                at = line.candidates.begin();
            }
            line.chosen = static_cast<int>(at - line.candidates.begin());
            out.chosen_by[flat_index(out, m.row)] = static_cast<int>(out.lines.size());
        }
        line.accepted = m.kind == MATCHED_UNMARKED;
        out.lines.push_back(line);
    }
    out.balance_now = matched.balance_now;
    out.has_ending = statement.has_ending_balance;
    out.ending = statement.ending_balance;
    recompute(series, statement, out);
}

void refresh_pairing(const AccountSeries& series, const Statement& statement, Pairing& p) {
    recompute(series, statement, p);
}

const RowRef* chosen_row(const PairLine& line) {
    if (line.added || line.chosen < 0) return nullptr;
    return &line.candidates[static_cast<size_t>(line.chosen)];
}

bool can_accept(const PairLine& line) {
    return line.added || (line.kind == MATCHED_UNMARKED && line.chosen >= 0);
}

int free_candidates(const Pairing& p, size_t line) {
    const PairLine& l = p.lines[line];
    if (l.added || (l.kind != MATCHED_UNMARKED && l.kind != NOT_IN_REGISTER)) return 0;
    int n = 0;
    for (size_t k = 0; k < l.candidates.size(); ++k)
        if (static_cast<int>(k) != l.chosen && p.chosen_by[flat_index(p, l.candidates[k])] < 0) ++n;
    return n;
}

bool can_add(const PairLine& line) {
    return line.kind == NOT_IN_REGISTER && line.chosen < 0 && !line.added;
}

bool toggle_accepted(const AccountSeries& series, const Statement& statement, Pairing& p,
                     size_t line) {
    PairLine& l = p.lines[line];
    if (!can_accept(l)) return false;
    l.accepted = !l.accepted;
    // An added item taken back is not added.
    if (l.added && !l.accepted) l.added = false;
    p.changed = true;
    recompute(series, statement, p);
    return true;
}

bool next_candidate(const AccountSeries& series, const Statement& statement, Pairing& p,
                    size_t line) {
    if (free_candidates(p, line) == 0) return false;
    PairLine& l = p.lines[line];
    size_t n = l.candidates.size();
    size_t from = l.chosen < 0 ? n - 1 : static_cast<size_t>(l.chosen);
    for (size_t step = 1; step <= n; ++step) {
        size_t k = (from + step) % n;
        size_t flat = flat_index(p, l.candidates[k]);
        if (p.chosen_by[flat] >= 0) continue;
        if (l.chosen >= 0)
            p.chosen_by[flat_index(p, l.candidates[static_cast<size_t>(l.chosen)])] = -1;
        p.chosen_by[flat] = static_cast<int>(line);
        // A row found for an item the register seemed not to have: a
        // proposal, accepted only by Space.
        if (l.kind == NOT_IN_REGISTER) {
            l.kind = MATCHED_UNMARKED;
            l.accepted = false;
        }
        l.chosen = static_cast<int>(k);
        p.changed = true;
        recompute(series, statement, p);
        return true;
    }
    return false;
}

bool add_line(const AccountSeries& series, const Statement& statement, Pairing& p, size_t line) {
    PairLine& l = p.lines[line];
    if (!can_add(l)) return false;
    l.added = true;
    l.accepted = true;
    p.changed = true;
    recompute(series, statement, p);
    return true;
}

Money pairing_difference(const Pairing& p) {
    return money_difference(p.ending, p.balance_accepted);
}

void accepted_reconciliation(const AccountSeries& series, const Statement& statement,
                             const Pairing& p, Reconciliation& out) {
    out = Reconciliation{};
    out.items.assign(statement.items.size(), ItemMatch{NOT_IN_REGISTER, RowRef{-1, -1}});
    std::vector<bool> taken(p.chosen_by.size(), false);
    bool missing_or_differs = false;
    for (const PairLine& l : p.lines) {
        const RowRef* row = chosen_row(l);
        if (l.kind == MATCHED_MARKED || l.kind == AMOUNT_DIFFERS) {
            out.items[l.item] = ItemMatch{l.kind, *row};
            taken[flat_index(p, *row)] = true;
        } else if (row != nullptr && l.accepted) {
            out.items[l.item] = ItemMatch{MATCHED_UNMARKED, *row};
            taken[flat_index(p, *row)] = true;
        }
        MatchKind k = out.items[l.item].kind;
        if (k == AMOUNT_DIFFERS || (k == NOT_IN_REGISTER && !(l.added && l.accepted)))
            missing_or_differs = true;
    }
    for (size_t f = 0; f < series.files.size(); ++f)
        for (int r = 1; r < series.files[f].transactions_end; ++r) {
            RowRef ref{static_cast<int>(f), r};
            if (!taken[flat_index(p, ref)] && !marked(entry_at(series, ref)))
                out.outstanding.push_back(ref);
        }
    out.balance_now = p.balance_now;
    out.balance_after = p.balance_accepted;
    out.has_difference = p.has_ending;
    out.difference = make_money('+', 0, 0);
    if (out.has_difference) out.difference = pairing_difference(p);
    bool balanced = out.has_difference && out.difference.dollars == 0 && out.difference.cents == 0;
    out.status = balanced && !missing_or_differs ? RECONCILED : DIFFERENCES_REMAIN;
}
