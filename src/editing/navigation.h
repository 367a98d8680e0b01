// Cursor, page and function-key commands on the register.
#pragma once

// Reads the scan code of the extended key whose zero the row editor has
// read, performs its command on the register and the screen, drops every
// key typed ahead meanwhile, and returns the highlighted row's screen row.
// The main loop has drawn the old highlight in the normal colours before
// the call and highlights the row again after it.
int handle_function_key(int& top_index, int& current_index);
