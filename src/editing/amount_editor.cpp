// STUB: placeholder until this module is written; replaced by its owner.
#include "editing/amount_editor.h"
#include "editing/edit_result.h"

int edit_row_amount(int) { return EDIT_QUIT; }
int edit_opening_amount(int) { return EDIT_QUIT; }
int view_carry_over_row(int) { return EDIT_QUIT; }
int edit_cents(char*, char&, int, int, int, bool&, bool&) { return 10; }
void shift_digits_left(char*, int) {}
void shift_digits_right(char*, int) {}
void blank_digits(char*, int) {}
