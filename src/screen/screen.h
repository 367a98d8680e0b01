// The framed register screen: frame, header figures, status, register rows.
#pragma once
#include <initializer_list>
#include <string>

// The byte shown in a cell for c: '?' for a byte the console would act on
// instead of showing (a line end, a backspace, a NUL), else c itself.
char shown(char c);

// The two ways to write on the prompt line: text from column col, or width
// blanks from column col. Both keep the cells' colours and leave the cursor
// after what they wrote.
void write_on_prompt_row(int col, const char* text);
void blank_prompt_row(int col, int width);

// The frame and its fixed texts on a blank screen, rows 1 to 24.
void draw_screen_frame();
// The header's figures: the last amount, the last total and balance.
void draw_header_values();
// The header's save date and time, the column shown (BAL or COM) and
// whether amounts are confirmed (ON or OFF).
void draw_status();

// The register from row top_index on the register lines; lines past the
// file's last row are blank. Screen rows count from 0 on the first line.
void draw_page(int top_index);
// One register line blank, or showing row index, in the current colours.
void clear_row(int screen_row);
void draw_row(int index, int screen_row);
// Row index drawn in the highlight colours, the cursor left on its amount;
// unhighlight_row draws it back in the current colours.
void highlight_row(int index, int screen_row);
void unhighlight_row(int index, int screen_row);
// Text at the cursor in the highlight colours; the colours stay as they were.
void write_highlighted(const char* s);
// The mark of the row being edited, highlighted in the mark column, which
// lies offset + 8 columns left of the cursor; the cursor stays.
void write_mark_highlighted(char mark, int offset);
// After row index (on screen_row) changed: one column of the rows shown
// below it, redrawn. The balances only while they are shown.
void redraw_balances_below(int index, int screen_row);
void redraw_totals_below(int index, int screen_row);
void redraw_numbers_below(int index, int screen_row);
// F9: the last column of the page as balances or as comments; each does
// nothing unless show_mode asks for its column.
void redraw_balance_column(int top_index);
void redraw_comment_column(int top_index);
// After a save: every marked row of the page shows 'O'.
void show_saved_marks(int top_index, int highlighted_screen_row);
// The register lines moved one line, a blank line coming in.
void scroll_rows_up();
void scroll_rows_down();

// Rows of the 80x25 frame, for every screen drawn in it: a pattern whose '|'
// are double vertical lines and '!' single ones; a border row of double
// lines with the tees given (col 1-based).
std::string text_row(const char* pattern);
struct Tee {
    int col;
    char byte;
};
std::string border_row(char left, char right, std::initializer_list<Tee> tees);
// Puts text into a row of the register area so that it starts at screen
// column col; what falls beyond the row is left out.
void place_in_row(std::string& row, int col, const std::string& text);
