// Reading the tmux pane cell by cell and answering the program's questions,
// for the end-to-end tests.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tmux_session.h"

// The pane as 25 rows of 80 cells; a non-ASCII character (box drawing)
// counts as one cell and reads '#'.
std::vector<std::string> pane(TmuxSession& s);

// The width cells from (row, col), both 1-based.
std::string at(TmuxSession& s, int row, int col, int width);

// Waits, up to five seconds, until the cells from (row, col) read text.
::testing::AssertionResult shows(TmuxSession& s, int row, int col, const std::string& text);

// Waits for question on the pane, sends key, and waits until the question is
// gone; a fatal failure when either wait runs out.
void answer(TmuxSession& s, const std::string& question, const std::string& key);
