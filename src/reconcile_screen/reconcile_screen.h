// `talveno reconcile -i`: the statement beside the register on one screen,
// the pairs accepted with the keys, and saved as --mark saves them.
#pragma once
#include "reconcile/matcher.h"
#include "reconcile/statement.h"

// In the account directory, the current one, under the account's lock with
// the series read: starts the terminal and runs the screen until the user
// quits; the process then ends with 0 when the files as saved reconcile
// with the statement (no difference, nothing missing or differing), else 1.
// Returns (the status) only when the terminal cannot be used.
int run_reconcile_screen(AccountSeries& series, Statement& statement);

// The screen on the console already started (the tests' headless one).
[[noreturn]] void reconcile_screen_loop(AccountSeries& series, Statement& statement);
// Its two steps: the pairs proposed and the whole screen drawn; then one
// key (for an extended key the 0, its scan code read next).
void reconcile_screen_start(AccountSeries& series, Statement& statement);
void reconcile_screen_key(int key);

// reconcile_command with the screen behind -i: the entry of the command table.
int reconcile_with_screen(int argc, char** argv);
