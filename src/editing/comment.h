// Editing the comment of the highlighted row.
#pragma once

// The columns of a comment on the screen and in the file.
constexpr int COMMENT_PLACES = 19;

// Edits the comment in place in the 19 columns starting at the cursor:
// overwrite typing, Backspace, Del, Left, Right, Alt-D for today's date.
// Ends on Enter or Escape, or when the cursor passes the last place.
void edit_comment(char* comment);

// Writes the 19 places at the cursor, keeping the cells' colours; a byte the
// console would act on (from a damaged file) is shown as '?' in its place.
void write_comment_field(const char* comment);
