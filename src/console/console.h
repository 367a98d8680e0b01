// The 80x25 console: an in-memory grid of cells that is the truth, shown by
// a backend (the real terminal, or headless for tests). Rows and columns
// count from 1.
#pragma once
#include <cstdint>

// The grid's size, fixed whatever the terminal's.
constexpr int SCREEN_ROWS = 25;
constexpr int SCREEN_COLS = 80;

// Colours (PC palette numbers). Normal: 7 on 0; highlight: 0 on 7.
constexpr int COLOR_BLACK_PC = 0;
constexpr int COLOR_LIGHT_GREY_PC = 7;

// Plain key codes.
constexpr int CODE_BACKSPACE = 8;
constexpr int CODE_LINE_FEED = 10;
constexpr int CODE_ENTER = 13;
constexpr int CODE_ESCAPE = 27;
constexpr int CODE_CTRL_BACKSPACE = 127;

// Scan codes of extended keys (read_key returns 0, then one of these).
constexpr int SCAN_ALT_D = 0x20;
constexpr int SCAN_F9 = 0x43;
constexpr int SCAN_F10 = 0x44;
constexpr int SCAN_HOME = 0x47;
constexpr int SCAN_UP = 0x48;
constexpr int SCAN_PGUP = 0x49;
constexpr int SCAN_LEFT = 0x4B;
constexpr int SCAN_RIGHT = 0x4D;
constexpr int SCAN_END = 0x4F;
constexpr int SCAN_DOWN = 0x50;
constexpr int SCAN_PGDN = 0x51;
constexpr int SCAN_INS = 0x52;
constexpr int SCAN_DEL = 0x53;
// Every other key the terminal can send that is a key (F1-F8, F11 and up,
// keypad 5, Shift-Tab, Ctrl, Alt or Shift with a cursor key, ...): an
// extended key that no part of the register uses, never a character.
constexpr int SCAN_UNUSED_KEY = 0xFF;

// Code page 437 box-drawing bytes.
constexpr char BOX_DH = '\xCD';        // double horizontal
constexpr char BOX_DV = '\xBA';        // double vertical
constexpr char BOX_DTL = '\xC9';       // double down-and-right (top-left)
constexpr char BOX_DTR = '\xBB';       // double down-and-left (top-right)
constexpr char BOX_DBL = '\xC8';       // double up-and-right (bottom-left)
constexpr char BOX_DBR = '\xBC';       // double up-and-left (bottom-right)
constexpr char BOX_DT_DOWN = '\xCB';   // double down-and-horizontal
constexpr char BOX_DT_UP = '\xCA';     // double up-and-horizontal
constexpr char BOX_DT_RIGHT = '\xCC';  // double vertical-and-right (left T)
constexpr char BOX_DT_LEFT = '\xB9';   // double vertical-and-left (right T)
constexpr char BOX_SV = '\xB3';        // single vertical

// What clear_screen blanks: all 25 rows, or only the text window.
enum ClearArea { CLEAR_WHOLE_SCREEN, CLEAR_WINDOW };
// Which way scroll_rectangle moves the lines: up leaves blanks at the bottom.
enum ScrollDirection { SCROLL_UP, SCROLL_DOWN };

// A cursor position, relative to the text window.
struct TextPosition {
    int row;
    int col;
};

// Screen rows and columns; the cursor moves to the window's top-left cell.
// An area outside the screen is ignored.
void set_text_window(int top, int left, int bottom, int right);
// The cursor within the window, from 1; a place past its edge stops at the edge.
void set_text_position(int row, int col);
// Where the cursor stands within the window.
TextPosition get_text_position();
// Writes in the current colours inside the window: "\n" goes to its left
// column, and the window scrolls below its last line.
void write_text(const char* s);
// Whatever the window: "\n" goes to column 1 of the next line, character 8
// one column left, and the screen scrolls below row 25.
void write_formatted(const char* format, ...) __attribute__((format(printf, 1, 2)));
// One byte as write_formatted writes it.
void put_char(char c);
// The colours of what write_text and the blanking write next (0..15); each
// returns the colour it replaces, for putting it back.
int set_text_color(int color);
int set_background_color(int color);
// Blanks the area in the current colours and puts the cursor at its top-left.
void clear_screen(ClearArea area);
// Waits for the next key: a plain code, or 0 and then a scan code.
int read_key();
// True while a key has been typed and not read yet.
bool key_waiting();
// Shows the grid on the terminal now, not only at the next key wait (for a
// notice such as "Please wait..." before slow work). Headless: nothing.
void console_show_now();
// Moves the lines of the rectangle by lines, filling the lines it leaves
// with blanks of fill_attribute (background << 4 | text).
void scroll_rectangle(ScrollDirection dir, int top, int left, int bottom, int right, int lines,
                      int fill_attribute);

// Reading the grid (for backends and tests).
unsigned char cell_char(int row, int col);
uint8_t cell_attr(int row, int col);  // background << 4 | text

// Backends. The real terminal; returns false (after printing a message)
// when standard input is not a terminal.
bool console_start_terminal();
// No terminal at all, for tests and benchmarks (console/headless.h).
void console_start_headless();

// Ends the process with status: restores the terminal and leaves the final
// screen visible. The one way out.
[[noreturn]] void end_process(int status);
// Writes the message on the console at the cursor (and to standard error),
// then end_process(status).
[[noreturn]] void fatal_exit(int status, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
