// Reading the tmux pane cell by cell, waiting for the program and answering
// its questions, for the end-to-end tests.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tmux_session.h"

// Calls done every 10 ms until it returns true; false once timeout_ms have
// passed without.
bool eventually(const std::function<bool()>& done, int timeout_ms = 20000);

// The pane as 25 rows of 80 cells; a non-ASCII character (box drawing)
// counts as one cell and reads '#'.
std::vector<std::string> pane(TmuxSession& s);

// The width cells from (row, col), both 1-based.
std::string at(TmuxSession& s, int row, int col, int width);

// Waits, up to five seconds, until the cells from (row, col) read text.
::testing::AssertionResult shows(TmuxSession& s, int row, int col, const std::string& text);

// Waits, up to five seconds, until the terminal's cursor stands at (row,
// col), 1-based: where the program has put it to wait for the next key.
::testing::AssertionResult cursor_at(TmuxSession& s, int row, int col);

// Sends one tmux key name and waits until the program has read it and
// sits waiting for the next key (or has ended): the key has had its effect,
// also when that effect is to change nothing on the screen.
::testing::AssertionResult press(TmuxSession& s, const std::string& key);

// Sends bytes given as hex pairs (as tmux_send_hex) and waits, as press
// does, until the program has read them and waits for the next key.
::testing::AssertionResult press_bytes(TmuxSession& s, const std::string& hex);

// Types text one character at a time, each read by the program before the
// next is sent, as a person types: the navigation keys drop keys typed ahead.
void type(TmuxSession& s, const std::string& text);

// Waits for question on the pane, sends key, and waits until the question is
// gone; a fatal failure when either wait runs out.
void answer(TmuxSession& s, const std::string& question, const std::string& key);

// Escape on its own (so that the next key is not read as an Alt chord), and
// waits for the Escape menu.
void open_menu(TmuxSession& s);

// Quits through the Escape menu, save_answer ("y" or "n") to the save
// question (for a closed file the question whether to update the files), and
// expects the program to end with status 0.
void quit_through_menu(TmuxSession& s, const std::string& save_answer,
                       const std::string& save_question =
                           "Do you wish to save the current version of the file? (Y/N)");
