// The file visits and the main editing loop.
#pragma once
#include <string>

#include "editing/loop_view.h"

// The main loop's view; the loop passes it to the navigation, the Escape
// menu and the series continuation.
extern LoopView loop_view;

// Chooses the editor for row 0 or any other row.
RowEditor editor_for_row(int index);
int edit_opening_row(int index);  // edit_opening_amount(0) as a RowEditor

// How a run of the editing loop ended.
enum LoopEnd { LOOP_QUIT, LOOP_FILE_CHANGE };
// The end of a run of the editing loop, and the file to visit next.
struct LoopOutcome {
    LoopEnd end;
    std::string next_file;
};

// Loads (or creates) the file of loop_view and shows it, its last row highlighted.
void start_file_visit();
// Runs the editors until the user quits or moves to another file.
LoopOutcome run_editing_loop();
// Asks whether to save, then ends the process: status 0, or 16 when the
// user does not save while the last save failed. Returns only when the save
// asked for failed, so that editing goes on.
void quit_program();
// The program once a console is running: title, file visits, quit. Ends
// the process through end_process.
[[noreturn]] void run_program();
// The whole program on the real terminal; returns the exit status when the
// terminal cannot be used.
int program_main();
