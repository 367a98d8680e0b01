// The one in-memory register of the open account file, its money type and
// the arithmetic that keeps totals, balances and check numbers consistent.
#pragma once
#include <cstdint>

// Sign and magnitude; a zero keeps the sign it was reached with.
struct Money {
    char sign;  // '+' or '-'
    uint32_t dollars;
    uint16_t cents;  // 0..99, an integer count of cents
};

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

// The highest slot that belongs to the open file.
int last_row();

// The two running columns the recomputation walks.
enum Column { TOTAL_COLUMN, BALANCE_COLUMN };
// The total or the balance of row.
Money& column_value(Column column, int row);

// Every field of every slot and the header zeroed, as at program start.
void clear_register();
// Slot defaults before each load; also resets confirm_entry and show_mode.
void reset_register_for_load();

// The largest figure a Money holds is 4,294,967,295.99. add_money sets this
// when a sum passes it (the stored figure then is not the sum); whoever must
// refuse such a change clears it first and reads it after.
extern bool money_overflow;

// v + a, exact to the cent; the one sum of the program.
Money add_money(Money v, Money a);
// Row i's column becomes the row above's plus row i's amount.
void accumulate_row(Column column, int i);
// Every total after row r from the rows above it.
void recompute_totals_after(int r);
// Every balance after row r: an unmarked row keeps the balance above it.
void recompute_balances_after(int r);
// Every balance after row r moved up, or down, by row r's amount.
void raise_later_balances(int r);
void lower_later_balances(int r);
// After row r's mark changed: the later balances follow by its amount.
void apply_mark_change(int r);
// Row r stored as the last row of the active file: the next slot becomes
// the new-entry row, with the next check number when r was a check (else
// r's pending number moves on to it).
void ready_next_row(int r, bool row_is_check);
// Row r stored again: its check number given or taken back, the run of
// numbers after it following, then the totals and balances after it
// recomputed. True when check numbers changed.
bool apply_row_change(int r, bool row_is_check);
// Row r takes number first, and the unbroken run of numbers after it
// follows on.
void renumber_checks_from(int r, uint16_t first);

// Helpers for building values in code and tests.
Money make_money(char sign, uint32_t dollars, uint16_t cents);
bool money_equal(Money a, Money b);  // sign included: -0.00 != +0.00
