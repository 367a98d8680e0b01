/*
 * Asks one-line questions on the prompt row and shows a notice while the printer is awaited. Each
 * question is a row of a constant table, and the small public functions pass their row to one
 * shared loop, which writes the text, reads keys until one is accepted, runs the row's callback,
 * blanks the text and restores the cursor. The wait notice reads no key, so it is split into a
 * show call and a wipe call that the caller must pair.
 */
#include "prompt/prompts.h"

#include <cstring>

#include "console/console.h"
#include "print/printer.h"
#include "register/register.h"
#include "screen/screen.h"

namespace {

// Runs as the prompt's callback, after folding, so a typed 'F' arrives here as 'f'. Any other key
// ends the prompt with nothing sent.
void send_form_feed(int key) {
    if (key == 'f') printer_write("\f");
}

const char YES_NO[] = "yn";
const char GO_OR_ESCAPE[] = {'g', static_cast<char>(CODE_ESCAPE), '\0'};

// The order must match the rows of PROMPTS: a name added or moved here without its row makes the
// later questions show the wrong text and accept the wrong keys.
enum PromptName {
    PROMPT_ARE_YOU_SURE,
    PROMPT_SAVE_ACTIVE,
    PROMPT_SAVE_CLOSED,
    PROMPT_MINIMUM_CHECK_NUMBER,
    PROMPT_NO_ROOM,
    PROMPT_UNMARK_VERIFIED,
    PROMPT_PRINTER_READY,
    PROMPT_FORM_FEED,
    PROMPT_PRINTER_RETRY,
};

// Indexed by PromptName. The texts carry their own placement spaces.
const PromptLine PROMPTS[] = {
    {"                              Are You Sure (y/n)? ", YES_NO, true, 50, nullptr},
    {"          Do you wish to save the current version of the file? (Y/N) ", YES_NO, true, 69,
     nullptr},
    // The blank is one shorter than the text: column 70 keeps the trailing space.
    {"        Do you wish to update the current and subsequent files? (Y/N) ", YES_NO, true, 69,
     nullptr},
    {"   Minimum starting check number is 1, please press any key to start over... ", nullptr,
     false, 77, nullptr},
    {"  There is no room in this file for a new record.  Press any key to continue.", nullptr,
     false, 77, nullptr},
    {"      Warning!  This was previously marked verified.  Are You Sure (y/n)? ", YES_NO, true, 74,
     nullptr},
    {"          Press G for Go when printer is ready or Escape to cancel.", GO_OR_ESCAPE, true, 67,
     nullptr},
    {"       Press F for form feed to printer, or any other key to continue.", nullptr, true, 70,
     send_form_feed},
    {"Your printer is not responding.  Either fix and hit G, or hit Escape to cancel.",
     GO_OR_ESCAPE, true, 79, nullptr},
};

int fold_key(int key) {
    return key >= 'A' && key <= 'Z' ? key - 'A' + 'a' : key;
}

// Zero is tested first because strchr also finds the terminating '\0'; without that, an arrow key
// would answer a y/n question.
bool answers(const PromptLine& line, int key) {
    if (line.keys == nullptr) return true;
    return key != 0 && std::strchr(line.keys, key) != nullptr;
}

}  // namespace

int ask_prompt(const PromptLine& line) {
    TextPosition saved = get_text_position();
    write_on_prompt_row(1, line.text);

    int key;
    for (;;) {
        key = read_key();
        if (key == 0) {
            // The scan code belongs to this key; left unread it would reach
            // the next reader as a character of its own.
            read_key();
        } else if (line.fold) {
            key = fold_key(key);
        }
        // A key that is not accepted is dropped and the loop reads on, with the question left
        // standing.
        if (answers(line, key)) break;
    }
    if (line.on_answer != nullptr) line.on_answer(key);

    blank_prompt_row(1, line.blank_width);
    set_text_position(saved.row, saved.col);
    return key;
}

int ask_are_you_sure() {
    return ask_prompt(PROMPTS[PROMPT_ARE_YOU_SURE]);
}

int ask_save_file() {
    // Any value other than 1 gets the closed-file wording.
    return ask_prompt(PROMPTS[is_active_file == 1 ? PROMPT_SAVE_ACTIVE : PROMPT_SAVE_CLOSED]);
}

void tell_minimum_check_number() {
    ask_prompt(PROMPTS[PROMPT_MINIMUM_CHECK_NUMBER]);
}

void tell_no_room() {
    ask_prompt(PROMPTS[PROMPT_NO_ROOM]);
}

int ask_unmark_verified() {
    return ask_prompt(PROMPTS[PROMPT_UNMARK_VERIFIED]);
}

int ask_printer_ready() {
    return ask_prompt(PROMPTS[PROMPT_PRINTER_READY]);
}

int ask_form_feed() {
    return ask_prompt(PROMPTS[PROMPT_FORM_FEED]);
}

int ask_printer_retry() {
    return ask_prompt(PROMPTS[PROMPT_PRINTER_RETRY]);
}

namespace {

const char PRINTER_WAIT[] = "                          Waiting for the printer...";

}  // namespace

void show_printer_wait() {
    TextPosition saved = get_text_position();
    write_on_prompt_row(1, PRINTER_WAIT);
    set_text_position(saved.row, saved.col);
    console_show_now();
}

void wipe_printer_wait() {
    TextPosition saved = get_text_position();
    // The width comes from the array's size less its terminator, so it follows any change to the
    // text.
    blank_prompt_row(1, static_cast<int>(sizeof PRINTER_WAIT - 1));
    set_text_position(saved.row, saved.col);
}
