// What the terminal sends, turned into the console's key codes: one table,
// one function.
#pragma once

// Teaches curses the sequences of the table that terminfo may not know.
void define_terminal_keys();
// One input from curses: a function key code (function_key) or a
// character. Writes the key codes it stands for (none, a plain code, or 0
// and a scan code) and returns how many.
int decode_terminal_key(bool function_key, int value, int codes[2]);
