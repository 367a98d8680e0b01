// The statement checked against itself: each balance is the one before it
// plus the item's amount.
#include <algorithm>

#include "reconcile/statement.h"
#include "register/money.h"

namespace {

Money before_item(const StatementItem& item) {
    return money_difference(item.balance, item.amount);
}

bool same_day(const StatementItem& a, const StatementItem& b) {
    return a.has_date == b.has_date && (!a.has_date || compare_dates(a.date, b.date) == 0);
}

// Links between neighbours that chain, the items taken in this order.
int links(const std::vector<StatementItem>& items) {
    int n = 0;
    for (size_t i = 1; i < items.size(); ++i)
        if (same_amount(before_item(items[i]), items[i - 1].balance)) ++n;
    return n;
}

// The file's order made oldest first: newest-first files are turned round.
void oldest_first(std::vector<StatementItem>& items) {
    const StatementItem &first = items.front(), &last = items.back();
    bool newest_first = first.has_date && last.has_date && compare_dates(first.date, last.date) > 0;
    if (!newest_first && first.has_date && last.has_date &&
        compare_dates(first.date, last.date) == 0) {
        std::vector<StatementItem> turned(items.rbegin(), items.rend());
        newest_first = links(turned) > links(items);
    }
    if (newest_first) std::reverse(items.begin(), items.end());
}

// The item of a day to start the chain with when nothing comes before it:
// the one whose balance before it is no other item's balance after.
size_t chain_start(const std::vector<StatementItem>& day) {
    for (size_t i = 0; i < day.size(); ++i) {
        bool follows = false;
        for (size_t k = 0; k < day.size() && !follows; ++k)
            follows = k != i && same_amount(before_item(day[i]), day[k].balance);
        if (!follows) return i;
    }
    return 0;
}

// One day's items in the order their balances chain from prev.
void chain_day(std::vector<StatementItem> day, bool& known, Money& prev,
               std::vector<StatementItem>& out, std::vector<BalanceBreak>& breaks) {
    if (!known) {
        size_t s = chain_start(day);
        prev = before_item(day[s]);
        known = true;
    }
    while (!day.empty()) {
        size_t next = day.size();
        for (size_t i = 0; i < day.size() && next == day.size(); ++i)
            if (same_amount(before_item(day[i]), prev)) next = i;
        if (next == day.size()) {
            next = 0;
            breaks.push_back(BalanceBreak{day[0].line, prev, before_item(day[0])});
        }
        prev = day[next].balance;
        out.push_back(day[next]);
        day.erase(day.begin() + static_cast<long>(next));
    }
}

// Where only some items give a balance: the last of them by date; among
// items of that date, the newest by the order the file lists them in.
void last_balance(Statement& st) {
    const StatementItem* best = nullptr;
    bool newest_first = st.items.size() >= 2 && st.items.front().has_date &&
                        st.items.back().has_date &&
                        compare_dates(st.items.front().date, st.items.back().date) > 0;
    for (const StatementItem& item : st.items) {
        if (!item.has_balance) continue;
        int c = best == nullptr ? 1 : compare_dates(item.date, best->date);
        if (c > 0 || (c == 0 && !newest_first)) best = &item;
    }
    if (best != nullptr) {
        st.has_ending_balance = true;
        st.ending_balance = best->balance;
    }
}

}  // namespace

void check_balance_chain(Statement& st) {
    st.breaks.clear();
    std::vector<StatementItem>& items = st.items;
    bool all_balanced =
        !items.empty() && std::all_of(items.begin(), items.end(),
                                      [](const StatementItem& it) { return it.has_balance; });
    if (!all_balanced) {
        last_balance(st);
        if (st.has_opening_balance && !st.has_ending_balance) {
            Money sum = st.opening_balance;
            for (const StatementItem& it : items) sum = add_money(sum, it.amount);
            st.has_ending_balance = true;
            st.ending_balance = sum;
        }
        return;
    }
    oldest_first(items);
    bool known = st.has_opening_balance;
    Money prev = st.opening_balance;
    std::vector<StatementItem> chained;
    for (size_t i = 0; i < items.size();) {
        size_t j = i;
        while (j < items.size() && same_day(items[j], items[i])) ++j;
        chain_day(std::vector<StatementItem>(items.begin() + static_cast<long>(i),
                                             items.begin() + static_cast<long>(j)),
                  known, prev, chained, st.breaks);
        i = j;
    }
    items = std::move(chained);
    st.has_ending_balance = true;
    st.ending_balance = prev;
}
