// STUB: placeholder until this module is written; replaced by its owner.
#include "editing/check_number.h"

uint16_t enter_check_number() { return 0; }
void clear_number_field(int, int) {}
