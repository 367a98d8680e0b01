// STUB: the ncurses backend comes next; until then there is no terminal.
#include <cstdio>

#include "console/console_state.h"

bool console_start_terminal() {
    std::fputs("talveno: the terminal backend is not built yet\n", stderr);
    return false;
}
int terminal_read_key() { end_process(1); }
bool terminal_key_waiting() { return false; }
void terminal_finish(const std::string&) {}
