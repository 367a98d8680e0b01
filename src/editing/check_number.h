// Typing a check number of one to four digits.
#pragma once
#include <cstdint>

// Reads a number into the four-column field at the cursor; 1..9999, or 0
// when the user cancels (Escape or Right).
uint16_t enter_check_number();
// Blanks the field at (row, col) and leaves the cursor on its first column.
void clear_number_field(int row, int col);
// The validation step of the entry: true when the value is to be returned,
// false when the entry starts over (the field at (row, col) has been wiped
// and the hint written anew).
bool confirm_check_number(uint16_t value, int row, int col);
