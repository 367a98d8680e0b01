#include "register/register.h"

#include <cstring>

Register reg;
uint8_t is_active_file = 1;
uint16_t confirm_entry = 1;
uint8_t show_mode = 1;
bool money_overflow = false;

int last_row() {
    return static_cast<int>(reg.entry_count) + static_cast<int>(is_active_file) - 1;
}

// The loops below never leave the slot table, whatever entry_count holds.
static int last_slot_in_use() {
    int last = last_row();
    return last < ENTRY_SLOTS ? last : ENTRY_SLOTS - 1;
}

Money& column_value(Column column, int row) {
    return column == TOTAL_COLUMN ? reg.slots[row].total : reg.slots[row].balance;
}

void clear_register() {
    std::memset(&reg, 0, sizeof reg);
}

void reset_register_for_load() {
    for (Entry& e : reg.slots) {
        e.mark = ' ';
        e.amount.sign = '-';
        e.total.sign = '+';
        e.balance.sign = '+';
    }
    reg.slots[0].amount.sign = '+';
    reg.last_date[0] = '\0';
    reg.last_time[0] = '\0';
    confirm_entry = 1;
    show_mode = 1;
}

static char flip(char sign) {
    return sign == '-' ? '+' : '-';
}

Money add_money(Money v, Money a) {
    Money r;
    r.sign = v.sign;
    if (v.sign == a.sign) {
        uint16_t cents = static_cast<uint16_t>(v.cents + a.cents);
        uint64_t dollars = static_cast<uint64_t>(v.dollars) + a.dollars;
        if (cents > 99) {
            cents = static_cast<uint16_t>(cents - 100);
            dollars += 1;
        }
        if (dollars > UINT32_MAX) money_overflow = true;
        r.dollars = static_cast<uint32_t>(dollars);
        r.cents = cents;
        return r;
    }
    // Dollars are subtracted in 64 bits, so that a figure of 2^31 dollars or
    // more (a file may hold one) never turns negative; the cents as signed
    // 16-bit, as ever.
    int64_t dollars = static_cast<int64_t>(v.dollars) - static_cast<int64_t>(a.dollars);
    int16_t cents = static_cast<int16_t>(v.cents - a.cents);
    if (dollars < 0) {
        dollars = -dollars;
        cents = static_cast<int16_t>(-cents);
        r.sign = flip(r.sign);
    }
    if (dollars == 0 && cents < 0) {
        cents = static_cast<int16_t>(-cents);
        r.sign = flip(r.sign);
    }
    if (cents < 0) {
        dollars -= 1;
        cents = static_cast<int16_t>(cents + 100);
    }
    r.dollars = static_cast<uint32_t>(dollars);
    r.cents = static_cast<uint16_t>(cents);
    return r;
}

void accumulate_row(Column column, int i) {
    if (i < 1 || i >= ENTRY_SLOTS) return;
    column_value(column, i) = add_money(column_value(column, i - 1), reg.slots[i].amount);
}

void recompute_totals_after(int r) {
    int last = last_slot_in_use();
    for (int j = r + 1; j <= last; ++j) accumulate_row(TOTAL_COLUMN, j);
}

void recompute_balances_after(int r) {
    int last = last_slot_in_use();
    for (int j = r + 1; j <= last; ++j) {
        if (reg.slots[j].mark == ' ')
            reg.slots[j].balance = reg.slots[j - 1].balance;
        else
            accumulate_row(BALANCE_COLUMN, j);
    }
}

// Each later balance moves by the magnitude in place; none is rebuilt from
// the row above, so a mark change costs one addition per row.
static void shift_later_balances(int r, char sign) {
    Money m = reg.slots[r].amount;
    m.sign = sign;
    int last = last_slot_in_use();
    for (int j = r + 1; j <= last; ++j) reg.slots[j].balance = add_money(reg.slots[j].balance, m);
}

void raise_later_balances(int r) {
    shift_later_balances(r, '+');
}
void lower_later_balances(int r) {
    shift_later_balances(r, '-');
}

void apply_mark_change(int r) {
    if (r == reg.entry_count) return;
    const Entry& e = reg.slots[r];
    bool marked = e.mark != ' ';
    if ((!marked && e.amount.sign == '-') || (marked && e.amount.sign == '+'))
        raise_later_balances(r);
    else
        lower_later_balances(r);
}

// Check numbers shown to the user run 1..9999; the one after 9999 is none.
static uint16_t next_check_number(uint16_t n) {
    int next = n + 1;
    return static_cast<uint16_t>(next == 10000 ? 0 : next);
}

void ready_next_row(int r, bool row_is_check) {
    if (is_active_file != 1) return;
    int n = r + 1;
    if (r < 0 || n >= ENTRY_SLOTS) return;
    Entry& row = reg.slots[r];
    Entry& next = reg.slots[n];
    if (row_is_check && row.amount.sign == '-') {
        next.number = next_check_number(row.number);
    } else {
        next.number = row.number;
        row.number = 0;
    }
    next.mark = ' ';
    next.amount = Money{'+', 0, 0};
    next.total = row.total;
    next.balance = row.balance;
    std::memset(next.comment, 0, sizeof next.comment);
}

bool apply_row_change(int r, bool row_is_check) {
    bool changed = false;
    int last = last_slot_in_use();
    Entry* s = reg.slots;
    if (!row_is_check) {
        if (s[r].number != 0) {
            // Close the gap: the unbroken run after r moves down by one.
            uint16_t p = s[r].number;
            s[r].number = 0;
            for (int j = r + 1; j <= last; ++j) {
                if (s[j].number == 0) continue;
                if (s[j].number != p + 1) break;
                uint16_t old = s[j].number;
                s[j].number = p;
                p = old;
            }
            changed = true;
        }
    } else if (s[r].number == 0) {
        bool found = false;
        for (int j = r - 1; j >= 1; --j) {
            if (s[j].number != 0) {
                s[r].number = s[j].number;
                found = true;
                break;
            }
        }
        if (!found) {
            for (int j = r + 1; j <= last; ++j) {
                if (s[j].number != 0) {
                    s[r].number = static_cast<uint16_t>(s[j].number - 1);
                    break;
                }
            }
        }
        // Open a place: the unbroken run after r moves up by one.
        int m = r;
        for (int j = r + 1; j <= last; ++j) {
            if (s[j].number == 0) continue;
            if (s[j].number != s[m].number + 1) break;
            s[m].number = s[j].number;
            m = j;
        }
        if (s[m].number != 0) s[m].number = next_check_number(s[m].number);
        changed = true;
    }
    recompute_totals_after(r);
    recompute_balances_after(r);
    return changed;
}

// No wrap at 10000 here. Numbers are 16-bit: a run carried past 65535
// continues at 0 (which then reads as "no number"), 1, 2, ... A carried-over
// number comes from a file, so it can be anything a 16-bit field holds.
void renumber_checks_from(int r, uint16_t first) {
    uint16_t old = reg.slots[r].number;
    reg.slots[r].number = first;
    uint16_t next = static_cast<uint16_t>(first + 1);
    int last = last_slot_in_use();
    for (int j = r + 1; j <= last; ++j) {
        if (reg.slots[j].number == 0) continue;
        old = static_cast<uint16_t>(old + 1);
        if (reg.slots[j].number != old) break;
        reg.slots[j].number = next;
        next = static_cast<uint16_t>(next + 1);
    }
}

Money make_money(char sign, uint32_t dollars, uint16_t cents) {
    return Money{sign, dollars, cents};
}

bool money_equal(Money a, Money b) {
    return a.sign == b.sign && a.dollars == b.dollars && a.cents == b.cents;
}
