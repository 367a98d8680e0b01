// The framed register screen: frame, header figures, status, register rows.
#pragma once

// The byte shown in a cell for c: '?' for a byte the console would act on
// instead of showing (a line end, a backspace, a NUL), else c itself.
char shown(char c);

// The two ways to write on the prompt line: text from column col, or width
// blanks from column col. Both keep the cells' colours and leave the cursor
// after what they wrote.
void write_on_prompt_row(int col, const char* text);
void blank_prompt_row(int col, int width);

void draw_screen_frame();
void draw_header_values();
void draw_status();

void draw_page(int top_index);
void clear_row(int screen_row);
void draw_row(int index, int screen_row);
void highlight_row(int index, int screen_row);
void unhighlight_row(int index, int screen_row);
void write_highlighted(const char* s);
void write_mark_highlighted(char mark, int offset);
void redraw_balances_below(int index, int screen_row);
void redraw_totals_below(int index, int screen_row);
void redraw_numbers_below(int index, int screen_row);
void redraw_balance_column(int top_index);
void redraw_comment_column(int top_index);
void show_saved_marks(int top_index, int highlighted_screen_row);
void scroll_rows_up();
void scroll_rows_down();
