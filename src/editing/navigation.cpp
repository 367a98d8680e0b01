// STUB: placeholder until this module is written; replaced by its owner.
#include "editing/navigation.h"

int handle_function_key(int& top, int& current) { return current - top; }
