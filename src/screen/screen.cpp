// STUB: placeholder until this module is written; replaced by its owner.
#include "screen/screen.h"

void draw_screen_frame() {}
void draw_header_values() {}
void draw_status() {}
void draw_page(int) {}
void clear_row(int) {}
void draw_row(int, int) {}
void highlight_row(int, int) {}
void unhighlight_row(int, int) {}
void write_highlighted(const char*) {}
void write_mark_highlighted(char, int) {}
void redraw_balances_below(int, int) {}
void redraw_totals_below(int, int) {}
void redraw_numbers_below(int, int) {}
void redraw_balance_column(int) {}
void redraw_comment_column(int) {}
void show_saved_marks(int, int) {}
void scroll_rows_up() {}
void scroll_rows_down() {}
