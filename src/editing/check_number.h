// Typing a check number of one to four digits.
#pragma once
#include <cstdint>

uint16_t enter_check_number();
void clear_number_field(int row, int col);
