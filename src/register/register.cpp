/*
 * Keeps a register's running totals, balances and check numbers in step after a row is stored,
 * marked or renumbered. Figures flow downwards: each recomputation starts at the row after the
 * given one and builds on the row above, so the given row's own total and balance must be right
 * before the call. Check numbers are treated as runs of consecutive values, with unnumbered rows
 * skipped. The forms without a Register pass reg and the is_active_file flag to the ones that do
 * the work.
 */
#include "register/register.h"

#include <cstring>

Register reg;
uint8_t is_active_file = 1;
uint16_t confirm_entry = 1;
uint8_t show_mode = 1;

int last_row(const Register& r, bool active) {
    // With 3 entries this gives 3 for the active file and 2 for any other; an empty inactive file
    // gives -1, so loops up to it do nothing.
    return static_cast<int>(r.entry_count) + (active ? 1 : 0) - 1;
}

int last_row() {
    return last_row(reg, is_active_file == 1);
}

// The loops below never leave the slot table, whatever entry_count holds.
static int last_slot_in_use(const Register& r, bool active) {
    int last = last_row(r, active);
    return last < ENTRY_SLOTS ? last : ENTRY_SLOTS - 1;
}

Money& column_value(Register& r, Column column, int row) {
    return column == TOTAL_COLUMN ? r.slots[row].total : r.slots[row].balance;
}

Money& column_value(Column column, int row) {
    return column_value(reg, column, row);
}

void clear_register(Register& r) {
    // Marks become NUL bytes here, not blanks, and the tests against ' ' would take them as marked
    // until reset_slots_for_load runs.
    std::memset(&r, 0, sizeof r);
}

void clear_register() {
    clear_register(reg);
}

void reset_slots_for_load(Register& r) {
    // Only marks, signs and the last date and time are reset; numbers, figures, comments and
    // entry_count keep their old contents.
    for (Entry& e : r.slots) {
        e.mark = ' ';
        e.amount.sign = '-';
        e.total.sign = '+';
        e.balance.sign = '+';
    }
    r.slots[0].amount.sign = '+';
    r.last_date[0] = '\0';
    r.last_time[0] = '\0';
}

void reset_register_for_load() {
    reset_slots_for_load(reg);
    confirm_entry = 1;
    show_mode = 1;
}

void accumulate_row(Register& r, Column column, int i) {
    // Row 0 has no row above it, so its figures stay as the starting values of both columns.
    if (i < 1 || i >= ENTRY_SLOTS) return;
    column_value(r, column, i) = add_money(column_value(r, column, i - 1), r.slots[i].amount);
}

void accumulate_row(Column column, int i) {
    accumulate_row(reg, column, i);
}

void recompute_totals_after(Register& r, bool active, int row) {
    int last = last_slot_in_use(r, active);
    for (int j = row + 1; j <= last; ++j) accumulate_row(r, TOTAL_COLUMN, j);
}

void recompute_totals_after(int row) {
    recompute_totals_after(reg, is_active_file == 1, row);
}

void recompute_balances_after(Register& r, bool active, int row) {
    int last = last_slot_in_use(r, active);
    for (int j = row + 1; j <= last; ++j) {
        // Any mark other than a blank counts: below a balance of 100.00+, a row of 20.00- gives
        // 80.00+ when marked and 100.00+ when not.
        if (r.slots[j].mark == ' ')
            r.slots[j].balance = r.slots[j - 1].balance;
        else
            accumulate_row(r, BALANCE_COLUMN, j);
    }
}

void recompute_balances_after(int row) {
    recompute_balances_after(reg, is_active_file == 1, row);
}

// Each later balance moves by the magnitude in place; none is rebuilt from
// the row above, so a mark change costs one addition per row.
static void shift_later_balances(Register& r, bool active, int row, char sign) {
    Money m = r.slots[row].amount;
    // The amount's own sign is dropped; the caller's sign alone sets the direction.
    m.sign = sign;
    int last = last_slot_in_use(r, active);
    for (int j = row + 1; j <= last; ++j) r.slots[j].balance = add_money(r.slots[j].balance, m);
}

void raise_later_balances(int r) {
    shift_later_balances(reg, is_active_file == 1, r, '+');
}
void lower_later_balances(int r) {
    shift_later_balances(reg, is_active_file == 1, r, '-');
}

void apply_mark_change(Register& r, bool active, int row) {
    if (row == r.entry_count) return;
    const Entry& e = r.slots[row];
    bool marked = e.mark != ' ';
    // The mark is read after its change, so a second call would shift the balances twice.
    // Unmarking a row of 20.00- raises the later balances by 20.00; marking it lowers them.
    bool raise = (!marked && e.amount.sign == '-') || (marked && e.amount.sign == '+');
    shift_later_balances(r, active, row, raise ? '+' : '-');
}

void apply_mark_change(int r) {
    apply_mark_change(reg, is_active_file == 1, r);
}

// Check numbers shown to the user run 1..9999; the one after 9999 is none.
static uint16_t next_check_number(uint16_t n) {
    int next = n + 1;
    return static_cast<uint16_t>(next == 10000 ? 0 : next);
}

void ready_next_row(Register& file, bool active, int r, bool row_is_check) {
    if (!active) return;
    int n = r + 1;
    if (r < 0 || n >= ENTRY_SLOTS) return;
    Entry& row = file.slots[r];
    Entry& next = file.slots[n];
    // A check numbered 1204 keeps its number and the next row gets 1205. Otherwise 1204 moves on
    // and this row is left with none.
    if (row_is_check && row.amount.sign == '-') {
        next.number = next_check_number(row.number);
    } else {
        next.number = row.number;
        row.number = 0;
    }
    next.mark = ' ';
    next.amount = Money{'+', 0, 0};
    // The new row's amount is zero, so it starts with the same total and balance as the row
    // before.
    next.total = row.total;
    next.balance = row.balance;
    std::memset(next.comment, 0, sizeof next.comment);
}

void ready_next_row(int r, bool row_is_check) {
    ready_next_row(reg, is_active_file == 1, r, row_is_check);
}

bool apply_row_change(int r, bool row_is_check) {
    bool changed = false;
    int last = last_slot_in_use(reg, is_active_file == 1);
    Entry* s = reg.slots;
    if (!row_is_check) {
        if (s[r].number != 0) {
            // Close the gap: the unbroken run after r moves down by one.
            uint16_t p = s[r].number;
            s[r].number = 0;
            // p holds the number each row had before the shift. From r on, 101, 102, none, 103,
            // 105 becomes none, 101, none, 102, 105.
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
        // The nearest number above is borrowed unchanged, a duplicate for the moment; the shift
        // below then moves it up by one.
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
        // Each row of the run takes its successor's number, with m on the last one reached. With
        // 100 borrowed and 101, 102 below, the rows become 101, 102 and finally 103.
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
void renumber_checks_from(Register& file, bool active, int r, uint16_t first) {
    Entry* s = file.slots;
    // The old number is read before it is overwritten because the run is recognised by its former
    // values: 101, 102, none, 103, 105 with first 500 becomes 500, 501, none, 502, 105.
    uint16_t old = s[r].number;
    s[r].number = first;
    uint16_t next = static_cast<uint16_t>(first + 1);
    int last = last_slot_in_use(file, active);
    for (int j = r + 1; j <= last; ++j) {
        if (s[j].number == 0) continue;
        old = static_cast<uint16_t>(old + 1);
        if (s[j].number != old) break;
        s[j].number = next;
        next = static_cast<uint16_t>(next + 1);
    }
}

void renumber_checks_from(int r, uint16_t first) {
    renumber_checks_from(reg, is_active_file == 1, r, first);
}
