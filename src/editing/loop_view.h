// What the main loop shows and edits: one struct, owned by the loop and
// passed to the navigation, the Escape menu and the series continuation.
#pragma once

// A row editor: edits register row index and returns an EDIT_ code.
using RowEditor = int (*)(int index);

// The register as the main loop shows it.
struct LoopView {
    int top_index;       // register row on the first register line
    int current_index;   // the highlighted register row
    int screen_row;      // its place among the register lines, from 0
    RowEditor editor;    // the editor of the highlighted row
    char file_name[13];  // the file on the screen
};
