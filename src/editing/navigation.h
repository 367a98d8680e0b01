// Cursor, page and function-key commands on the register.
#pragma once

#include "editing/loop_view.h"

// Reads the scan code of the extended key whose zero the row editor has
// read, performs its command on the register and the screen, drops every
// key typed ahead meanwhile, and leaves in view the top row, the highlighted
// row and its screen row.
// The main loop has drawn the old highlight in the normal colours before
// the call and highlights the row again after it.
void handle_function_key(LoopView& view);
