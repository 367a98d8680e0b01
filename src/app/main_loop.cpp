// STUB: placeholder until this module is written; replaced by its owner.
#include "app/main_loop.h"
#include "editing/amount_editor.h"

int current_index = 0;
int screen_row = 0;
int top_index = 0;
RowEditor current_editor = edit_row_amount;
char current_file_name[13] = "checking.act";
RowEditor editor_for_row(int) { return edit_row_amount; }
int edit_opening_row(int) { return edit_opening_amount(0); }
void start_file_visit() {}
LoopOutcome run_editing_loop() { return {LOOP_QUIT, {}}; }
void quit_program() { for (;;) {} }
int program_main() { return 0; }
