// Headless backend for tests: keys from a list, the grid read as text.
#pragma once
#include <string>
#include <vector>

// Ends the process with this status when a headless test runs out of keys.
constexpr int KEYS_EXHAUSTED_STATUS = 97;

// Starts (or restarts) headless mode on a blank grid with normal colours.
void headless_reset();
// Appends keys; extended keys are given as 0 followed by the scan code.
void headless_push_keys(const std::vector<int>& keys);
// In a key list: the keys after it arrive only once the program waits for
// one, so key_waiting() is false until then (a person typing, not typeahead).
constexpr int HEADLESS_KEY_PAUSE = -1;
// Appends each byte of text as a plain key.
void headless_type(const std::string& text);
// Number of keys not read yet.
int headless_keys_left();
// Row text (80 bytes, code page 437 bytes as they are), row 1..25.
std::string headless_row(int row);
// The 25 rows joined with '\n'.
std::string headless_screen();
// Same, with box bytes shown as ASCII (+ - | = #) for readable fixtures.
std::string headless_screen_ascii();
// When set, end_process writes the final screen there before the process
// ends: the 25 rows of headless_screen(), then a blank line, then 25 rows of
// attributes as two hex digits per cell. Scenario tests run the program in
// a child process and read it back.
void headless_dump_on_exit(const std::string& path);
