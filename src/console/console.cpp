// The console operations on the in-memory grid; the backends only show it
// and supply keys.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console/console_state.h"

namespace {

// Background in the high four bits, text in the low four: 0 << 4 | 7 is 0x07.
constexpr uint8_t NORMAL_ATTR = COLOR_BLACK_PC << 4 | COLOR_LIGHT_GREY_PC;

constexpr ConsoleState initial_state() {
    ConsoleState s{};
    for (int r = 0; r < SCREEN_ROWS; ++r) {
        for (int c = 0; c < SCREEN_COLS; ++c) {
            s.ch[r][c] = ' ';
            s.attr[r][c] = NORMAL_ATTR;
        }
    }
    s.row = 1;
    s.col = 1;
    s.win_top = 1;
    s.win_left = 1;
    s.win_bottom = SCREEN_ROWS;
    s.win_right = SCREEN_COLS;
    s.text_color = COLOR_LIGHT_GREY_PC;
    s.background_color = COLOR_BLACK_PC;
    return s;
}

int clamp(int v, int lo, int hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

// Bounds are inclusive, count from 1 and are not checked here: callers pass clamped values or the
// window, which set_text_window has checked.
void blank_rect(int top, int left, int bottom, int right, uint8_t attr) {
    for (int r = top; r <= bottom; ++r) {
        for (int c = left; c <= right; ++c) {
            console.ch[r - 1][c - 1] = ' ';
            console.attr[r - 1][c - 1] = attr;
        }
    }
}

void copy_row_part(int to, int from, int left, int right) {
    for (int c = left; c <= right; ++c) {
        console.ch[to - 1][c - 1] = console.ch[from - 1][c - 1];
        console.attr[to - 1][c - 1] = console.attr[from - 1][c - 1];
    }
}

// Works on any rectangle, whatever the text window, and leaves the cursor alone. Scrolling rows 5
// to 10 up by 2 copies rows 7 to 10 onto 5 to 8 and blanks 9 and 10.
void scroll_area(ScrollDirection dir, int top, int left, int bottom, int right, int lines,
                 uint8_t fill) {
    top = clamp(top, 1, SCREEN_ROWS);
    bottom = clamp(bottom, 1, SCREEN_ROWS);
    left = clamp(left, 1, SCREEN_COLS);
    right = clamp(right, 1, SCREEN_COLS);
    if (top > bottom || left > right || lines <= 0) return;
    int height = bottom - top + 1;
    // No line survives such a move. Without this case the blanking below would reach outside the
    // rectangle: 5 lines in rows 1 to 3 would start at row -1.
    if (lines >= height) {
        blank_rect(top, left, bottom, right, fill);
        return;
    }
    if (dir == SCROLL_UP) {
        // Going from the top down, each row is read before it is overwritten. Scrolling down needs
        // the opposite order for the same reason.
        for (int r = top; r + lines <= bottom; ++r) copy_row_part(r, r + lines, left, right);
        blank_rect(bottom - lines + 1, left, bottom, right, fill);
    } else {
        for (int r = bottom; r - lines >= top; --r) copy_row_part(r, r - lines, left, right);
        blank_rect(top, left, top + lines - 1, right, fill);
    }
}

// One byte the way formatted output puts it on the screen: the cell keeps
// its colours, the line runs on to column 80 and the screen scrolls when
// the bottom-right cell is filled or a line ends on row 25.
void teletype(unsigned char c) {
    if (c == '\n') {
        console.col = 1;
        ++console.row;
    } else if (c == 8) {
        // Moves without erasing and stops at column 1; it does not go back to the line above.
        if (console.col > 1) --console.col;
        return;
    } else {
        // Only line feed and 8 act as controls. Any other byte, carriage return included, is
        // stored as a character.
        console.ch[console.row - 1][console.col - 1] = c;
        if (++console.col > SCREEN_COLS) {
            console.col = 1;
            ++console.row;
        }
    }
    if (console.row > SCREEN_ROWS) {
        // One byte moves the cursor down by at most one row, so scrolling a single line is enough.
        // The new bottom row takes the current colours.
        scroll_area(SCROLL_UP, 1, 1, SCREEN_ROWS, SCREEN_COLS, 1, console_current_attr());
        console.row = SCREEN_ROWS;
    }
}

// Formats twice, first to measure and then to fill. The measuring call uses up its argument list,
// hence the copy. The buffer has one byte more for the closing null, which resize then drops. A
// formatting error gives an empty string, as empty output does.
std::string vformat(const char* format, va_list args) {
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n <= 0) return {};
    std::string out(static_cast<size_t>(n) + 1, '\0');
    std::vsnprintf(out.data(), out.size(), format, args);
    out.resize(static_cast<size_t>(n));
    return out;
}

std::string exit_message;  // what fatal_exit leaves for the backend to show

}  // namespace

// The initial value is a constant expression, so the grid is ready before any constructor of a
// static object runs.
ConsoleState console = initial_state();
const ConsoleBackend* console_backend = &HEADLESS_BACKEND;

// Also puts back the window, cursor and colours, but keeps the backend in use.
void console_reset_grid() {
    console = initial_state();
}

// Text 0 on background 7 gives 0x70.
uint8_t console_current_attr() {
    return static_cast<uint8_t>((console.background_color & 0x0F) << 4 |
                                (console.text_color & 0x0F));
}

// The cursor moves to the new window's top-left cell, so it never starts
// outside the area that write_text works in.
void set_text_window(int top, int left, int bottom, int right) {
    // A refused area keeps the old window and cursor. This check is what lets write_text index the
    // grid without testing bounds.
    if (top < 1 || left < 1 || bottom > SCREEN_ROWS || right > SCREEN_COLS || top > bottom ||
        left > right)
        return;
    console.win_top = top;
    console.win_left = left;
    console.win_bottom = bottom;
    console.win_right = right;
    console.row = top;
    console.col = left;
}

void set_text_position(int row, int col) {
    // In a window of rows 5 to 10, row 9 is cut to 6 and becomes screen row 5 + 6 - 1 = 10.
    console.row = console.win_top + clamp(row, 1, console.win_bottom - console.win_top + 1) - 1;
    console.col = console.win_left + clamp(col, 1, console.win_right - console.win_left + 1) - 1;
}

TextPosition get_text_position() {
    // After write_formatted the cursor may be outside the window, and the result is then out of
    // range: screen row 2 with the window's top at 5 gives -2.
    return {console.row - console.win_top + 1, console.col - console.win_left + 1};
}

void write_text(const char* s) {
    // Formatted output may have left the cursor outside the window.
    console.row = clamp(console.row, console.win_top, console.win_bottom);
    console.col = clamp(console.col, console.win_left, console.win_right);
    uint8_t attr = console_current_attr();
    for (; *s; ++s) {
        // The only byte with a special meaning here; character 8 is stored in the grid, unlike in
        // teletype.
        if (*s == '\n') {
            console.col = console.win_left;
            ++console.row;
        } else {
            console.ch[console.row - 1][console.col - 1] = static_cast<unsigned char>(*s);
            console.attr[console.row - 1][console.col - 1] = attr;
            if (++console.col > console.win_right) {
                console.col = console.win_left;
                ++console.row;
            }
        }
        // Filling the window's bottom-right cell scrolls at once, without waiting for another
        // byte.
        if (console.row > console.win_bottom) {
            scroll_area(SCROLL_UP, console.win_top, console.win_left, console.win_bottom,
                        console.win_right, 1, attr);
            console.row = console.win_bottom;
        }
    }
}

void write_formatted(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = vformat(format, args);
    va_end(args);
    for (char c : text) teletype(static_cast<unsigned char>(c));
}

void put_char(char c) {
    teletype(static_cast<unsigned char>(c));
}

int set_text_color(int color) {
    int previous = console.text_color;
    // Only the low four bits count, so 23 is stored as 7.
    console.text_color = color & 0x0F;
    return previous;
}

int set_background_color(int color) {
    int previous = console.background_color;
    console.background_color = color & 0x0F;
    return previous;
}

void clear_screen(ClearArea area) {
    if (area == CLEAR_WHOLE_SCREEN) {
        blank_rect(1, 1, SCREEN_ROWS, SCREEN_COLS, console_current_attr());
        // The window stays as it was, so the cursor may now be outside it; write_text brings it
        // back in before writing.
        console.row = 1;
        console.col = 1;
    } else {
        blank_rect(console.win_top, console.win_left, console.win_bottom, console.win_right,
                   console_current_attr());
        console.row = console.win_top;
        console.col = console.win_left;
    }
}

int read_key() {
    return console_backend->read_key();
}

bool key_waiting() {
    return console_backend->key_waiting();
}

void console_show_now() {
    console_backend->show_now();
}

void scroll_rectangle(ScrollDirection dir, int top, int left, int bottom, int right, int lines,
                      int fill_attribute) {
    scroll_area(dir, top, left, bottom, right, lines, static_cast<uint8_t>(fill_attribute));
}

unsigned char cell_char(int row, int col) {
    if (row < 1 || row > SCREEN_ROWS || col < 1 || col > SCREEN_COLS) return 0;
    return console.ch[row - 1][col - 1];
}

uint8_t cell_attr(int row, int col) {
    // Outside the screen the answer is 0, which is also the attribute of black on black, so it
    // does not by itself prove a bad position.
    if (row < 1 || row > SCREEN_ROWS || col < 1 || col > SCREEN_COLS) return 0;
    return console.attr[row - 1][col - 1];
}

void end_process(int status) {
    // Buffered output goes out before the backend gives the console back. finish returns, so
    // std::exit does the ending; it does not destroy the local objects of the callers.
    std::fflush(stdout);
    console_backend->finish(exit_message);
    std::exit(status);
}

void fatal_exit(int status, const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = vformat(format, args);
    va_end(args);
    // A message without its own line ends starts where the others do, at
    // column 1 two lines down, rather than at the cursor across the frame.
    if (!text.empty() && text[0] != '\n') text.insert(0, "\n\n");
    // Goes through teletype so that the message is not confined to the current text window.
    for (char c : text) teletype(static_cast<unsigned char>(c));

    // The backend gets the text without its leading line ends and with one at the end:
    // "\n\nSpurious file" starts at "Spurious". A text of line ends only leaves no message.
    size_t start = text.find_first_not_of('\n');
    exit_message = start == std::string::npos ? std::string() : text.substr(start) + "\n";
    end_process(status);
}
