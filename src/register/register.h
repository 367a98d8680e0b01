// The one in-memory register of the open account file and the arithmetic
// that keeps totals, balances and check numbers consistent.
#pragma once
#include <cstdint>

#include "register/money.h"

// One slot of the file: a row of the register.
struct Entry {
    uint16_t number;  // check number, 0 = none
    char mark;        // ' ', 'X' or 'O'
    Money amount;
    Money total;
    Money balance;
    char comment[21];  // 19 used; room for a version-1 comment of 20
};

// Slots held in memory, slots a file may fill, and register rows on the screen.
constexpr int ENTRY_SLOTS = 502;
constexpr int FILE_CAPACITY = 500;
constexpr int VISIBLE_ROWS = 18;

// One account file as loaded: its header, then its slots from row 0.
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
extern uint8_t is_active_file;  // 1: the open file is checking.act, with its new-entry row
extern uint16_t confirm_entry;  // 1: an amount is stored only after "Are You Sure"
extern uint8_t show_mode;       // 1: the balance column on the screen; 0: the comments (F9)

// The model's operations take the register they work on (and whether it is
// the active file, whose last slot is its new-entry row), so that a command
// can work on any file of the series; the forms without them work on reg.

// The highest slot that belongs to the file.
int last_row(const Register& r, bool active);
int last_row();

// The two running columns the recomputation walks.
enum Column { TOTAL_COLUMN, BALANCE_COLUMN };
// The total or the balance of row.
Money& column_value(Register& r, Column column, int row);
Money& column_value(Column column, int row);

// Every field of every slot and the header zeroed, as at program start.
void clear_register(Register& r);
void clear_register();
// Slot defaults before each load.
void reset_slots_for_load(Register& r);
// The same for reg; also resets confirm_entry and show_mode.
void reset_register_for_load();

// Row i's column becomes the row above's plus row i's amount.
void accumulate_row(Register& r, Column column, int i);
void accumulate_row(Column column, int i);
// Every total after row `row` from the rows above it.
void recompute_totals_after(Register& r, bool active, int row);
void recompute_totals_after(int row);
// Every balance after row `row`: an unmarked row keeps the balance above it.
void recompute_balances_after(Register& r, bool active, int row);
void recompute_balances_after(int row);
// Every balance after row r moved up, or down, by row r's amount.
void raise_later_balances(int r);
void lower_later_balances(int r);
// After row `row`'s mark changed: the later balances follow by its amount.
void apply_mark_change(Register& r, bool active, int row);
void apply_mark_change(int row);
// Row r stored as the last row of the active file: the next slot becomes
// the new-entry row, with the next check number when r was a check (else
// r's pending number moves on to it).
void ready_next_row(Register& file, bool active, int r, bool row_is_check);
void ready_next_row(int r, bool row_is_check);
// Row r stored again: its check number given or taken back, the run of
// numbers after it following, then the totals and balances after it
// recomputed. True when check numbers changed.
bool apply_row_change(int r, bool row_is_check);
// Row r takes number first, and the unbroken run of numbers after it
// follows on.
void renumber_checks_from(Register& file, bool active, int r, uint16_t first);
void renumber_checks_from(int r, uint16_t first);
