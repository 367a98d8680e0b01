/*
 * Fills the global register from a TestRegister: the register is cleared, the header fields and
 * rows are copied in, and the totals and balances are then worked out from slot 0 onwards. Slot
 * 0's own figures have to be in place before the two recomputations start.
 */
#include "support/register_builder.h"

#include <cstdio>

#include "support/test_support.h"

namespace {

void copy_field(char* field, size_t size, const char* text) {
    // A null text leaves the field as fresh_register left it; a longer one is cut to size - 1
    // characters.
    if (text) std::snprintf(field, size, "%s", text);
}

// Only a marked opening row counts towards the balance.
Money opening_balance() {
    const Entry& opening = reg.slots[0];
    return opening.mark != ' ' ? opening.amount : make_money('+', 0, 0);
}

}  // namespace

TestRegister lone_file(const char* date, const char* time) {
    TestRegister wanted;
    wanted.version = "2.00";
    wanted.prev_file = "checking.act";
    wanted.next_file = "checking.act";
    wanted.last_date = date;
    wanted.last_time = time;
    return wanted;
}

void build_register(const TestRegister& wanted) {
    fresh_register(wanted.active);
    copy_field(reg.version, sizeof reg.version, wanted.version);
    copy_field(reg.prev_file, sizeof reg.prev_file, wanted.prev_file);
    copy_field(reg.next_file, sizeof reg.next_file, wanted.next_file);
    copy_field(reg.last_date, sizeof reg.last_date, wanted.last_date);
    copy_field(reg.last_time, sizeof reg.last_time, wanted.last_time);
    int rows = static_cast<int>(wanted.rows.size());
    // Three rows count as 2 in an active register and as 3 in a closed one, unless the test gives
    // its own count.
    reg.entry_count =
        static_cast<uint16_t>(wanted.entry_count.value_or(wanted.active ? rows - 1 : rows));
    for (size_t i = 0; i < wanted.rows.size(); ++i) {
        Entry& e = reg.slots[i];
        e.number = wanted.rows[i].number;
        e.mark = wanted.rows[i].mark;
        e.amount = wanted.rows[i].amount;
        std::snprintf(e.comment, sizeof e.comment, "%s", wanted.rows[i].comment.c_str());
    }
    if (!wanted.opening_total && !wanted.opening_balance) {
        recompute_from_opening();
        return;
    }
    // One given figure is enough to get here, and the other takes its default. Calling
    // recompute_from_opening instead would overwrite the given one. The rows have to be copied by
    // now, as opening_balance reads slot 0's mark and amount.
    Entry& opening = reg.slots[0];
    opening.total = wanted.opening_total.value_or(opening.amount);
    opening.balance = wanted.opening_balance.value_or(opening_balance());
    recompute_totals_after(0);
    recompute_balances_after(0);
}

void recompute_from_opening() {
    reg.slots[0].total = reg.slots[0].amount;
    reg.slots[0].balance = opening_balance();
    recompute_totals_after(0);
    recompute_balances_after(0);
}
