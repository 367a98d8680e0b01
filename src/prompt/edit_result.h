// Result codes between the row editors, the Escape menu and the main loop.
// Part of the prompt line's layer, below all three.
#pragma once

// What a row editor returns to the main loop.
constexpr int EDIT_QUIT = 27;
constexpr int EDIT_SAVE = 30;
constexpr int EDIT_HELP = 32;
constexpr int EDIT_PREVIOUS_FILE = 41;
constexpr int EDIT_NEXT_FILE = 42;
constexpr int EDIT_STORED = -10;                  // amount stored; totals below change
constexpr int EDIT_STORED_NUMBERS = -9;           // ... and check numbers below
constexpr int EDIT_STORED_BALANCES = 10;          // ... totals and balances below
constexpr int EDIT_STORED_BALANCES_NUMBERS = 11;  // ... totals, balances and numbers below
constexpr int EDIT_KEY = -15;                     // an extended key for the navigation
constexpr int EDIT_KEY_MARKED = 15;               // ... after the mark of the row changed

// What the Escape menu returns to the editor that opened it.
constexpr int MENU_STAY = 1;
constexpr int MENU_QUIT = -27;
constexpr int MENU_SAVE = -30;
constexpr int MENU_PREVIOUS_FILE = -41;
constexpr int MENU_NEXT_FILE = -42;

// The state of an amount field while it is edited; never returned to the
// main loop. The dollars field goes on while its state is above
// FIELD_ENDED_AT (EDIT_STORED, EDIT_KEY, FIELD_HELP and the MENU_ codes but
// MENU_STAY end it); the cents field goes on while its state is positive.
constexpr int FIELD_STARTED = 0;       // the dollars field before its first key
constexpr int FIELD_KEY_IGNORED = 10;  // a key that means nothing here
constexpr int FIELD_HELP = -32;        // '?': the editor ends with EDIT_HELP
constexpr int FIELD_ENDED_AT = EDIT_STORED;
constexpr int CENTS_STARTED = 100;         // the cents field before its first key
constexpr int CENTS_CLEARED = -1;          // Ctrl-Backspace: the whole amount is blanked
constexpr int CENTS_LEFT = -2;             // '.': back to the dollars
constexpr int CENTS_BACKSPACE_EMPTY = -3;  // Backspace on cents that are 00

// The stored-amount code that also asks for the check numbers below.
constexpr int with_numbers_below(int stored_code) {
    return stored_code == EDIT_STORED ? EDIT_STORED_NUMBERS : EDIT_STORED_BALANCES_NUMBERS;
}
