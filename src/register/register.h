// The one in-memory register of the open account file, its money type and
// the arithmetic that keeps totals, balances and check numbers consistent.
#pragma once
#include <cstdint>

// Sign and magnitude; a zero keeps the sign it was reached with.
struct Money {
    char sign;         // '+' or '-'
    uint32_t dollars;
    uint16_t cents;    // 0..99, an integer count of cents
};

struct Entry {
    uint16_t number;   // check number, 0 = none
    char mark;         // ' ', 'X' or 'O'
    Money amount;
    Money total;
    Money balance;
    char comment[21];  // 19 used; room for a version-1 comment of 20
};

constexpr int ENTRY_SLOTS = 502;
constexpr int FILE_CAPACITY = 500;
constexpr int VISIBLE_ROWS = 18;

struct Register {
    char version[5];
    char prev_file[13];
    char next_file[13];
    uint16_t entry_count;
    char last_date[9];
    char last_time[9];
    Entry slots[ENTRY_SLOTS];
};

// Process-wide state: the open file and its run-time flags.
extern Register reg;
extern uint8_t is_active_file;
extern uint16_t confirm_entry;
extern uint8_t show_mode;

// The highest slot that belongs to the open file.
int last_row();

// The two running columns the recomputation walks.
enum Column { TOTAL_COLUMN, BALANCE_COLUMN };
Money& column_value(Column column, int row);

// Every field of every slot and the header zeroed, as at program start.
void clear_register();
// Slot defaults before each load; also resets confirm_entry and show_mode.
void reset_register_for_load();

Money add_money(Money v, Money a);
void accumulate_row(Column column, int i);
void recompute_totals_after(int r);
void recompute_balances_after(int r);
void raise_later_balances(int r);
void lower_later_balances(int r);
void apply_mark_change(int r);
void ready_next_row(int r, bool row_is_check);
bool apply_row_change(int r, bool row_is_check);
void renumber_checks_from(int r, uint16_t first);

// Helpers for building values in code and tests.
Money make_money(char sign, uint32_t dollars, uint16_t cents);
bool money_equal(Money a, Money b);  // sign included: -0.00 != +0.00
