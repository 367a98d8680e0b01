#include "app/main_loop.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "app/file_full.h"
#include "app/help.h"
#include "app/new_account.h"
#include "app/open_account_file.h"
#include "app/save_notice.h"
#include "console/console.h"
#include "console/plain_text.h"
#include "editing/amount_editor.h"
#include "editing/navigation.h"
#include "files/account_file.h"
#include "files/account_lock.h"
#include "files/file_names.h"
#include "files/save.h"
#include "files/series.h"
#include "menus/escape_menu.h"
#include "menus/help_pages.h"
#include "print/printer_cups.h"
#include "prompt/edit_result.h"
#include "prompt/prompts.h"
#include "register/register.h"
#include "screen/screen.h"

namespace {

// The view before the first file is visited: the active file.
LoopView first_view() {
    LoopView view{0, 0, 0, edit_row_amount, {}};
    std::snprintf(view.file_name, sizeof view.file_name, "%s", ACTIVE_FILE_NAME);
    return view;
}

}  // namespace

LoopView loop_view = first_view();

namespace {

constexpr int LAST_SCREEN_ROW = VISIBLE_ROWS - 1;
const char* const MSG_DIRECTORY_NOT_WRITABLE =
    "\n\nThe directory of file %s cannot be written, so no save could be made.  Please check "
    "the directory.";

// One run per account directory, taken before anything is drawn or asked,
// and a save a dead run left half done finished. 0, or the exit status.
int take_account() {
    int lock = acquire_account_lock();
    // A lock that cannot be had never lets the run go on unguarded.
    if (lock != LOCK_ACQUIRED && lock != LOCK_NOT_WRITABLE) {
        std::fputs(account_lock_refusal(lock).c_str(), stderr);
        return EXIT_ACCOUNT_IN_USE;
    }
    // Without the lock (a directory that takes no file, and so no save)
    // nothing is recovered: the roll-forward is made under the lock only.
    if (lock != LOCK_ACQUIRED) return 0;
    int recovered = recover_interrupted_saves();
    std::fputs(recovery_report().c_str(), stderr);
    if (recovered == RECOVER_UNTRUSTED || recovered == RECOVER_DAMAGED)
        return EXIT_UNTRUSTED_CHANGE;
    if (recovered != RECOVER_OK) {
        std::fprintf(stderr, "Could not finish the save a run left unfinished: %s: %s\n",
                     plain_text(write_problem.file).c_str(), write_problem_reason());
        return EXIT_CANNOT_SAVE;
    }
    return 0;
}

bool is_active_name(const char* name) {
    return std::strcmp(name, ACTIVE_FILE_NAME) == 0;
}

// Closed files without "checking.act" are a series that lost its active
// file: a new account would orphan them. As a file change to a missing file
// is refused, the start ends here, writing nothing.
const char* const MSG_ACTIVE_FILE_MISSING =
    "\n\n\"%s\" is missing from this account; its last file is %s.  Please restore it and "
    "start over.";

void refuse_missing_active_file(const char* name) {
    char last[13];
    if (is_active_name(name) && last_closed_file_here(last))
        fatal_exit(EXIT_NEXT_FILE_MISSING, MSG_ACTIVE_FILE_MISSING, name, last);
}

void set_open_file(LoopView& view, const char* name) {
    std::snprintf(view.file_name, sizeof view.file_name, "%s", name);
    is_active_file = is_active_name(view.file_name) ? 1 : 0;
}

// A failed save leaves the files and the Register as they were: the user is
// told, and editing goes on so that the save can be tried again.
void save_and_reload(LoopView& view) {
    char name[sizeof view.file_name];
    std::snprintf(name, sizeof name, "%s", view.file_name);
    int result = save_series(name, OLD_FILE_NAME, BAD_FILE_NAME);
    if (result == SAVE_FAILED) {
        report_save_result(result);
        highlight_row(view.current_index, view.screen_row);
        return;
    }
    if (!file_exists(name)) exit_with_status(EXIT_SAVED_FILE_MISSING);
    // Saving a closed file leaves the active file in the Register; this puts
    // the file the user was working on back.
    open_account_file(name);
    set_open_file(view, name);
    highlight_row(view.current_index, view.screen_row);
    redraw_balances_below(view.current_index, view.screen_row);
    show_saved_marks(view.top_index, view.screen_row);
    draw_status();
    draw_header_values();
    report_save_result(result);
    highlight_row(view.current_index, view.screen_row);
}

// A link read from a file names something outside the account's series
// (a damaged or planted header): opening or saving it could overwrite any
// file, so the change is refused and editing goes on.
const char* const FOREIGN_LINK_NOTICE =
    "  \"%.12s\" is not a file of this account.  Press any key to continue.";
// A file of the series that is not there: the change is refused too.
const char* const MISSING_FILE_NOTICE =
    "  \"%.12s\" is missing from this account.  Press any key to continue.";

// Says on the prompt line why the file change does not happen (format holds
// one %s, the file name) and goes on editing the open file.
void refuse_file_change(const LoopView& view, const char* format, const char* name) {
    static char text[80];
    std::snprintf(text, sizeof text, format, plain_text(name, PLAIN_FOR_GRID).c_str());
    PromptLine notice{text, nullptr, false, static_cast<int>(std::strlen(text)), nullptr};
    ask_prompt(notice);
    highlight_row(view.current_index, view.screen_row);
}

void show_help_and_return(const LoopView& view) {
    show_entering_help();
    draw_page(view.top_index);
    highlight_row(view.current_index, view.screen_row);
}

void move_by_key(LoopView& view) {
    if (view.current_index == reg.entry_count) confirm_entry = 1;
    handle_function_key(view);
    view.editor = editor_for_row(view.current_index);
    highlight_row(view.current_index, view.screen_row);
    if (view.current_index == reg.entry_count) confirm_entry = 0;
    draw_status();
    draw_header_values();
}

void finish_row(LoopView& view, bool stored_row = false) {
    int old = view.current_index;
    int k = 0;
    // The last row of a closed file has no row after it: the highlight stays
    // rather than moving onto a slot that is not part of the file.
    if (!(is_active_file != 1 && view.current_index >= last_row()))
        k = advance_entry(view.current_index, stored_row);
    if (k == FILE_FULL_CONTINUE) {
        continue_in_new_file(view);
        return;
    }
    view.editor = editor_for_row(view.current_index);
    if (view.current_index == old) {
        highlight_row(view.current_index, view.screen_row);
        draw_header_values();
        return;
    }
    if (view.current_index == reg.entry_count) {
        confirm_entry = 0;
        draw_status();
    }
    if (view.screen_row == LAST_SCREEN_ROW) {
        ++view.top_index;
        scroll_rows_up();
    } else {
        ++view.screen_row;
    }
    highlight_row(view.current_index, view.screen_row);
    // The editor prepared this slot as the next new-entry row; now it is one.
    if (view.current_index > reg.entry_count)
        reg.entry_count = static_cast<uint16_t>(view.current_index);
    draw_header_values();
}

// The refreshes below the row and what follows, by the editor's code.
void after_row_edit(LoopView& view, int code) {
    unhighlight_row(view.current_index, view.screen_row);
    switch (code) {
        case EDIT_STORED_BALANCES_NUMBERS:
            redraw_numbers_below(view.current_index, view.screen_row);
            redraw_totals_below(view.current_index, view.screen_row);
            redraw_balances_below(view.current_index, view.screen_row);
            finish_row(view);
            break;
        case EDIT_STORED_BALANCES:
            redraw_totals_below(view.current_index, view.screen_row);
            redraw_balances_below(view.current_index, view.screen_row);
            finish_row(view);
            break;
        case EDIT_STORED_NUMBERS:
            redraw_numbers_below(view.current_index, view.screen_row);
            redraw_totals_below(view.current_index, view.screen_row);
            finish_row(view);
            break;
        case EDIT_STORED:
            redraw_totals_below(view.current_index, view.screen_row);
            finish_row(view);
            break;
        case EDIT_KEY_MARKED:
            redraw_balances_below(view.current_index, view.screen_row);
            move_by_key(view);
            break;
        case EDIT_KEY:
            move_by_key(view);
            break;
        default:
            finish_row(view);
            break;
    }
}

// The Escape menu as the editors open it, on this loop's view.
int open_escape_menu() {
    return escape_menu(loop_view);
}

}  // namespace

RowEditor editor_for_row(int index) {
    if (index != 0) return edit_row_amount;
    return is_active_name(reg.prev_file) ? edit_opening_row : view_carry_over_row;
}

int edit_opening_row(int) {
    return edit_opening_amount(0);
}

void start_file_visit() {
    LoopView& view = loop_view;
    reset_register_for_load();
    if (file_exists(view.file_name)) {
        // Found before anything is typed that could not be saved.
        if (!account_directory_writable(view.file_name))
            fatal_exit(EXIT_CANNOT_OPEN_ACCOUNT, MSG_DIRECTORY_NOT_WRITABLE, view.file_name);
        open_account_file(view.file_name);
    } else {
        refuse_missing_active_file(view.file_name);
        clear_register();
        reset_register_for_load();
        create_new_account(view.file_name);
    }
    // A file may hold its new-entry row beyond slot 499: full, it is offered
    // the closing as after its 500th row.
    const bool full = is_active_file == 1 && reg.entry_count == FILE_CAPACITY;
    if (full) reg.entry_count = FILE_CAPACITY - 1;
    draw_screen_frame();
    draw_header_values();
    draw_status();

    int last = last_row();
    if (reg.entry_count > LAST_SCREEN_ROW) {
        view.screen_row = LAST_SCREEN_ROW;
        view.top_index = last - LAST_SCREEN_ROW;
    } else {
        view.screen_row = last;
        view.top_index = 0;
    }
    view.current_index = last;
    // A closed file without rows still shows its slot 0, never slot -1.
    if (view.current_index < 0) view.current_index = view.screen_row = 0;
    // Row 0 has its own editors (edit_row_amount needs a row above).
    view.editor = editor_for_row(view.current_index);

    draw_page(view.top_index);
    highlight_row(view.current_index, view.screen_row);
    confirm_entry = static_cast<uint16_t>(1 - is_active_file);
    draw_status();
    if (full) finish_row(view, true);
}

LoopOutcome run_editing_loop() {
    LoopView& view = loop_view;
    escape_menu_hook = open_escape_menu;
    for (;;) {
        int code = view.editor(view.current_index);
        switch (code) {
            case EDIT_QUIT: {
                // The cursor stays on the row: a message of the save that
                // follows must not be written over the top line of the frame.
                TextPosition at = get_text_position();
                set_text_window(1, 1, SCREEN_ROWS, SCREEN_COLS);
                set_text_position(at.row, at.col);
                return {LOOP_QUIT, {}};
            }
            case EDIT_SAVE:
                save_and_reload(view);
                break;
            case EDIT_PREVIOUS_FILE:
            case EDIT_NEXT_FILE: {
                std::string next = code == EDIT_PREVIOUS_FILE ? reg.prev_file : reg.next_file;
                if (!is_series_name(next.c_str())) {
                    refuse_file_change(view, FOREIGN_LINK_NOTICE, next.c_str());
                    break;
                }
                // A new account under that name would break the series.
                if (!file_exists(next.c_str())) {
                    refuse_file_change(view, MISSING_FILE_NOTICE, next.c_str());
                    break;
                }
                if (ask_save_file() == 'y') {
                    int result = save_series(view.file_name, OLD_FILE_NAME, BAD_FILE_NAME);
                    report_save_result(result);
                    if (result == SAVE_FAILED) {  // the file stays open, unchanged
                        highlight_row(view.current_index, view.screen_row);
                        break;
                    }
                }
                clear_screen(CLEAR_WHOLE_SCREEN);
                return {LOOP_FILE_CHANGE, next};
            }
            case EDIT_HELP:
                show_help_and_return(view);
                break;
            default:
                after_row_edit(view, code);
                break;
        }
        if (view.current_index >= FILE_CAPACITY) return {LOOP_QUIT, {}};
    }
}

void quit_program() {
    if (ask_save_file() == 'y') {
        int result = save_series(loop_view.file_name, OLD_FILE_NAME, BAD_FILE_NAME);
        report_save_result(result);
        if (result == SAVE_FAILED) return;
    }
    clear_screen(CLEAR_WHOLE_SCREEN);
    end_process(quit_status());
}

void run_program() {
    // A write beyond a file-size limit must fail and be reported by the save,
    // not kill the process between its steps.
    std::signal(SIGXFSZ, SIG_IGN);
    set_open_file(loop_view, ACTIVE_FILE_NAME);
    show_title_screen();
    // The title box ends with "Please wait..."; let it be seen while the
    // account loads.
    console_show_now();
    for (;;) {
        start_file_visit();
        LoopOutcome outcome = run_editing_loop();
        while (outcome.end == LOOP_QUIT) {
            quit_program();
            // The save at the quit failed: back to the same row.
            LoopView& view = loop_view;
            if (view.current_index >= FILE_CAPACITY)
                exit_with_status(EXIT_CANNOT_SAVE, write_problem.file.c_str());
            highlight_row(view.current_index, view.screen_row);
            outcome = run_editing_loop();
        }
        set_open_file(loop_view, outcome.next_file.c_str());
    }
}

int program_main() {
    int taken = take_account();
    if (taken != 0) return taken;
    if (!console_start_terminal()) return 2;
    printer_use_cups();
    run_program();
}
