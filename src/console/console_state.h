// State shared by the console operations and its two backends. Only
// src/console/ sees it.
#pragma once
#include <cstdint>
#include <string>

#include "console/console.h"

struct ConsoleState {
    unsigned char ch[SCREEN_ROWS][SCREEN_COLS];
    uint8_t attr[SCREEN_ROWS][SCREEN_COLS];
    int row, col;  // cursor, absolute screen position
    int win_top, win_left, win_bottom, win_right;
    int text_color, background_color;
};

extern ConsoleState console;

enum ConsoleBackend { BACKEND_HEADLESS, BACKEND_TERMINAL };
extern ConsoleBackend console_backend;

// Blank grid in the normal colours, whole-screen window, cursor at 1,1.
void console_reset_grid();
uint8_t console_current_attr();

// Headless backend (headless.cpp).
int headless_read_key();
bool headless_key_waiting();
// Writes the dump when one was asked for.
void headless_finish();

// Terminal backend (terminal.cpp).
int terminal_read_key();
bool terminal_key_waiting();
// Restores the terminal and prints the final grid, then the message (if
// any) to standard error. Does not end the process.
void terminal_finish(const std::string& message);
