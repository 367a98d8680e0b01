// STUB: placeholder until this module is written; replaced by its owner.
#include "register/register.h"

Register reg;
uint8_t is_active_file = 1;
uint16_t confirm_entry = 1;
uint8_t show_mode = 1;
int last_row() { return reg.entry_count + is_active_file - 1; }
Money& column_value(Column column, int row) { return column == TOTAL_COLUMN ? reg.slots[row].total : reg.slots[row].balance; }
void clear_register() {}
void reset_register_for_load() {}
Money add_money(Money v, Money) { return v; }
void accumulate_row(Column, int) {}
void recompute_totals_after(int) {}
void recompute_balances_after(int) {}
void raise_later_balances(int) {}
void lower_later_balances(int) {}
void apply_mark_change(int) {}
void ready_next_row(int, bool) {}
bool apply_row_change(int, bool) { return false; }
void renumber_checks_from(int, uint16_t) {}
Money make_money(char sign, uint32_t d, uint16_t c) { return Money{sign, d, c}; }
bool money_equal(Money a, Money b) { return a.sign == b.sign && a.dollars == b.dollars && a.cents == b.cents; }
