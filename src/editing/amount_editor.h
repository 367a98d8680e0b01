// The row editors: typing an amount, completing it, marking the row.
#pragma once

// Opens the Escape menu on the highlighted row and returns its MENU_ code.
// The menu lies above the editors, so the program sets this at start; until
// then Escape leaves the row as it is.
extern int (*escape_menu_hook)();

int edit_row_amount(int a);
int edit_opening_amount(int first_run);
int view_carry_over_row(int index);
int edit_cents(char cents_text[3], char& pending_sign, int field_row, int cents_column, int index,
               bool& row_is_check, bool& mark_toggled);
void shift_digits_left(char* field, int n);
void shift_digits_right(char* field, int n);
void blank_digits(char* field, int n);
