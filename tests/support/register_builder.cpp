#include "support/register_builder.h"

#include <cstdio>

#include "support/test_support.h"

namespace {

void copy_field(char* field, size_t size, const char* text) {
    if (text) std::snprintf(field, size, "%s", text);
}

// Only a marked opening row counts towards the balance.
Money opening_balance() {
    const Entry& opening = reg.slots[0];
    return opening.mark != ' ' ? opening.amount : make_money('+', 0, 0);
}

}  // namespace

TestRegister lone_file(const char* date, const char* time) {
    TestRegister spec;
    spec.version = "2.00";
    spec.prev_file = "checking.act";
    spec.next_file = "checking.act";
    spec.last_date = date;
    spec.last_time = time;
    return spec;
}

void build_register(const TestRegister& spec) {
    fresh_register(spec.active);
    copy_field(reg.version, sizeof reg.version, spec.version);
    copy_field(reg.prev_file, sizeof reg.prev_file, spec.prev_file);
    copy_field(reg.next_file, sizeof reg.next_file, spec.next_file);
    copy_field(reg.last_date, sizeof reg.last_date, spec.last_date);
    copy_field(reg.last_time, sizeof reg.last_time, spec.last_time);
    int rows = static_cast<int>(spec.rows.size());
    reg.entry_count =
        static_cast<uint16_t>(spec.entry_count.value_or(spec.active ? rows - 1 : rows));
    for (size_t i = 0; i < spec.rows.size(); ++i) {
        Entry& e = reg.slots[i];
        e.number = spec.rows[i].number;
        e.mark = spec.rows[i].mark;
        e.amount = spec.rows[i].amount;
        std::snprintf(e.comment, sizeof e.comment, "%s", spec.rows[i].comment.c_str());
    }
    if (!spec.opening_total && !spec.opening_balance) {
        recompute_from_opening();
        return;
    }
    Entry& opening = reg.slots[0];
    opening.total = spec.opening_total.value_or(opening.amount);
    opening.balance = spec.opening_balance.value_or(opening_balance());
    recompute_totals_after(0);
    recompute_balances_after(0);
}

void recompute_from_opening() {
    reg.slots[0].total = reg.slots[0].amount;
    reg.slots[0].balance = opening_balance();
    recompute_totals_after(0);
    recompute_balances_after(0);
}
