// The file visits and the main editing loop.
#pragma once
#include <string>

using RowEditor = int (*)(int);

// State of the main loop, shared with row navigation and the series.
extern int current_index;
extern int screen_row;
extern int top_index;
extern RowEditor current_editor;
extern char current_file_name[13];

// Chooses the editor for row 0 or any other row.
RowEditor editor_for_row(int index);
int edit_opening_row(int index);  // edit_opening_amount(0) as a RowEditor

enum LoopEnd { LOOP_QUIT, LOOP_FILE_CHANGE };
struct LoopOutcome {
    LoopEnd end;
    std::string next_file;
};

void start_file_visit();
LoopOutcome run_editing_loop();
[[noreturn]] void quit_program();
// The program once a console is running: title, file visits, quit. Ends
// the process through end_process.
[[noreturn]] void run_program();
// The whole program on the real terminal; returns the exit status when the
// terminal cannot be used.
int program_main();
