// Reading the tmux pane cell by cell, for the end-to-end tests.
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
