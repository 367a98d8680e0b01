// STUB: placeholder until this module is written; replaced by its owner.
#include "console/console.h"
#include <cstdlib>

void set_text_window(int, int, int, int) {}
void set_text_position(int, int) {}
TextPosition get_text_position() { return {1, 1}; }
void write_text(const char*) {}
void write_formatted(const char*, ...) {}
void put_char(char) {}
int set_text_color(int) { return 7; }
int set_background_color(int) { return 0; }
void clear_screen(ClearArea) {}
int read_key() { end_process(97); }
bool key_waiting() { return false; }
void scroll_rectangle(ScrollDirection, int, int, int, int, int, int) {}
unsigned char cell_char(int, int) { return 32; }
uint8_t cell_attr(int, int) { return 7; }
bool console_start_terminal() { return true; }
void console_start_headless() {}
void end_process(int status) { std::exit(status); }
void fatal_exit(int status, const char*, ...) { end_process(status); }
