// Cursor, page and function-key commands on the register.
#pragma once

int handle_function_key(int& top_index, int& current_index);
