// The row editors: typing an amount, completing it, marking the row.
#pragma once

// Opens the Escape menu on the highlighted row and returns its MENU_ code.
// The menu lies above the editors, so the program sets this at start; until
// then Escape leaves the row as it is.
extern int (*escape_menu_hook)();

// Edits the amount of row a, the cursor on its last dollar digit, until it
// is stored or a key ends the edit; the row's figures and the check numbers
// after it are kept right. An EDIT_ code says what the screen must redraw.
int edit_row_amount(int a);
// The same for row 0, the opening balance, which is never a check. With
// first_run 1 (the new-account box) there is no help, menu or cursor key,
// and Escape asks whether to give up.
int edit_opening_amount(int first_run);
// Row 0 of a file that continues the series carries the balance over and is
// not edited: only the Escape menu, '?' and the extended keys act on it.
int view_carry_over_row(int index);
// The cents field after '.', its last digit at cents_column on field_row;
// keeps the sign, the check flag and the mark toggle of the edit up to date
// and returns the state that ended it (a CENTS_, FIELD_, MENU_ code or
// EDIT_STORED).
int edit_cents(char cents_text[3], char& pending_sign, int field_row, int cents_column, int index,
               bool& row_is_check, bool& mark_toggled);
// A change that would carry a total or balance past the largest figure a
// Money holds (money_overflow) is refused with this notice, and the row
// stays as it was.
inline constexpr char TOTAL_TOO_LARGE_NOTICE[] =
    "  No total can pass 4,294,967,295.99: the row stays as it was.  Press any key.";
void tell_total_too_large();
// Digit fields of n places: typing moves the digits left, Backspace right,
// and blank_digits empties the field.
void shift_digits_left(char* field, int n);
void shift_digits_right(char* field, int n);
void blank_digits(char* field, int n);
