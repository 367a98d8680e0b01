// The full-file dialogue and the continuation into a new active file.
#pragma once

#include "editing/loop_view.h"

// advance_entry's result when the user chose to close the full file.
constexpr int FILE_FULL_CONTINUE = 100;

// Moves the index past a completed row; on the last slot of the active file
// asks the full-file questions. FILE_FULL_CONTINUE: the file is to be closed
// (continue_in_new_file); 0 otherwise. stored_row: the last slot's amount
// came from the file, not from the keys, and stays when the closing is
// declined.
int advance_entry(int& current_index, bool stored_row = false);
// The two full-file questions; true for "save and continue".
bool ask_file_full();
// Closes the full file of view into the series and shows the new active
// file, its new-entry row highlighted; a refusal is told on the prompt line
// and the file stays as it was.
void continue_in_new_file(LoopView& view);
