// State shared by the console operations and its backends. Only
// src/console/ sees it.
#pragma once
#include <cstdint>
#include <string>

#include "console/console.h"

// The grid and what writes to it: the cursor, the text window, the colours.
struct ConsoleState {
    unsigned char ch[SCREEN_ROWS][SCREEN_COLS];
    uint8_t attr[SCREEN_ROWS][SCREEN_COLS];
    int row, col;  // cursor, absolute screen position
    int win_top, win_left, win_bottom, win_right;
    int text_color, background_color;
};

// The one console of the process, which the backends show.
extern ConsoleState console;

// What a backend does for the console: show the grid and supply keys. The
// one in use is chosen at start (console_start_terminal or
// console_start_headless), so the console operations never name a backend.
struct ConsoleBackend {
    int (*read_key)();      // waits for the next key code
    bool (*key_waiting)();  // true while a key code is waiting
    void (*show_now)();     // shows the grid at once
    // Gives the console back at the end of the run, leaving the final screen
    // and the fatal message (empty: none) where the user sees them once.
    // Does not end the process.
    void (*finish)(const std::string& message);
};

// The backend in use; headless until a start installs another.
extern const ConsoleBackend* console_backend;

// Blank grid in the normal colours, whole-screen window, cursor at 1,1.
void console_reset_grid();
// The current colours as a cell attribute.
uint8_t console_current_attr();

// The headless backend's table (headless.cpp).
extern const ConsoleBackend HEADLESS_BACKEND;
