// The geometry of the register screen, in console rows and columns (from 1).
#pragma once

#include "console/console.h"
#include "register/register.h"

// The prompt line: questions, notices, hints and menus.
constexpr int PROMPT_ROW = SCREEN_ROWS;
// The register area: one line per visible register row, inside the frame.
constexpr int FIRST_REGISTER_LINE = 6;
constexpr int LAST_REGISTER_LINE = FIRST_REGISTER_LINE + VISIBLE_ROWS - 1;
constexpr int AREA_LEFT = 2;
constexpr int AREA_RIGHT = 79;
// Columns of a register row.
constexpr int NUMBER_COLUMN = 6;   // the check number's first digit
constexpr int MARK_COLUMN = 17;    // the mark
constexpr int CURSOR_COLUMN = 32;  // the amount's last dollar digit, where its editor stands
constexpr int AMOUNT_POINT = 33;   // the decimal points of the three figures
constexpr int TOTAL_POINT = 53;
constexpr int BALANCE_POINT = 73;
constexpr int LAST_COLUMN = 61;  // the balance or, after F9, the comment

static_assert(LAST_REGISTER_LINE == 23, "18 register lines below the header panel");
