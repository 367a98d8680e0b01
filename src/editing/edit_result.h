// Result codes between the row editors, the Escape menu and the main loop.
#pragma once

constexpr int EDIT_QUIT = 27;
constexpr int EDIT_SAVE = 30;
constexpr int EDIT_HELP = 32;
constexpr int EDIT_PREVIOUS_FILE = 41;
constexpr int EDIT_NEXT_FILE = 42;
constexpr int EDIT_STORED = -10;
constexpr int EDIT_STORED_NUMBERS = -9;
constexpr int EDIT_STORED_BALANCES = 10;
constexpr int EDIT_STORED_BALANCES_NUMBERS = 11;
constexpr int EDIT_KEY = -15;
constexpr int EDIT_KEY_MARKED = 15;

constexpr int MENU_STAY = 1;
constexpr int MENU_QUIT = -27;
constexpr int MENU_SAVE = -30;
constexpr int MENU_PREVIOUS_FILE = -41;
constexpr int MENU_NEXT_FILE = -42;
