#include "app/file_full.h"

#include <cstdio>

#include "app/save_notice.h"
#include "editing/amount_editor.h"
#include "editing/loop_view.h"
#include "files/file_names.h"
#include "files/save.h"
#include "files/series.h"
#include "prompt/prompts.h"
#include "register/register.h"
#include "screen/screen.h"

namespace {

// The full-file dialogue, its second step, and the refusal after the last file.
const PromptLine FILE_FULL = {
    "  This file is full with the maximum number of records.  Press C to continue.", "c", true, 79,
    nullptr};
const PromptLine SAVE_AND_CONTINUE = {
    "        Do you wish to save this file and continue in a new file?  (y/n)", "yn", true, 79,
    nullptr};
const PromptLine SERIES_FULL = {
    "  No file can be closed after checking.999.  Press any key to continue.", nullptr, false, 79,
    nullptr};

// Why the full file cannot be closed now, told on the prompt line, or false.
bool closing_refused() {
    char taken[13] = "";
    switch (closing_refusal(taken)) {
        case CLOSE_SERIES_FULL:
            ask_prompt(SERIES_FULL);
            return true;
        case CLOSE_NAME_TAKEN: {
            char text[80];
            std::snprintf(text, sizeof text,
                          "  %s already exists; this file cannot be closed.  Press any key.",
                          taken);
            ask_prompt(PromptLine{text, nullptr, false, 79, nullptr});
            return true;
        }
        default:
            return false;
    }
}

}  // namespace

// Each step wipes the line with 79 blanks and puts the cursor back. An extended
// key is read whole, so a scan code never passes for the letter of its value.
bool ask_file_full() {
    ask_prompt(FILE_FULL);
    return ask_prompt(SAVE_AND_CONTINUE) == 'y';
}

int advance_entry(int& index, bool stored_row) {
    if (step_to_next_slot(index) != STEP_FILE_FULL) return 0;
    if (ask_file_full() && !closing_refused()) return FILE_FULL_CONTINUE;
    // A row the file already held stays, as the new-entry row's amount: only
    // an amount just typed is dropped.
    if (!stored_row) drop_last_slot_amount();
    return 0;
}

void continue_in_new_file(LoopView& view) {
    // Everything that can refuse the continuation is settled before anything is
    // written, so a refusal leaves the account on disk as it was. Refused here
    // or by the disk, the full file stays, slot 499 a new-entry row again as
    // when the continuation is declined: the file never holds a 501st row.
    bool refused = closing_refused();
    int result = refused ? SAVE_FAILED : close_full_file(view.current_index);
    if (result == SAVE_FAILED) {
        drop_last_slot_amount();
        if (!refused) report_save_result(result);
        highlight_row(view.current_index, view.screen_row);
        draw_header_values();
        return;
    }
    std::snprintf(view.file_name, sizeof view.file_name, "%s", ACTIVE_FILE_NAME);
    view.current_index = 1;

    view.top_index = 0;
    view.screen_row = 1;
    confirm_entry = 0;
    draw_header_values();
    draw_status();
    view.editor = edit_row_amount;
    draw_page(0);
    highlight_row(1, 1);
    report_save_result(result);
    highlight_row(1, 1);
}
