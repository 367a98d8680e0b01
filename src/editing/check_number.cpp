/*
 * Reads a check number digit by digit at the cursor and returns it only once the user has
 * confirmed it. enter_check_number collects the digits and passes the value to
 * confirm_check_number; a refusal wipes the field and starts the digits over, while cancelling
 * returns 0, which therefore never stands for a number.
 */
#include "editing/check_number.h"

#include "console/console.h"
#include "prompt/prompts.h"
#include "screen/screen.h"

namespace {

constexpr int FIELD_WIDTH = 4;

// The first hint has 30 leading blanks, the one written after a refusal 27.
void write_hint(int leading_blanks) {
    blank_prompt_row(1, leading_blanks);
    write_on_prompt_row(1 + leading_blanks, "Hit <Esc> to cancel.");
}

}  // namespace

void clear_number_field(int row, int col) {
    set_text_position(row, col);
    write_formatted("     ");
    set_text_position(row, col);
}

bool confirm_check_number(uint16_t value, int row, int col) {
    if (value == 0) {
        tell_minimum_check_number();
    } else if (ask_are_you_sure() == 'y') {
        return true;
    }
    write_hint(27);
    clear_number_field(row, col);
    return false;
}

uint16_t enter_check_number() {
    // The hint is written on the prompt row, so the field's place is kept to bring the cursor back
    // and, on cancelling, to wipe the field.
    TextPosition p = get_text_position();
    write_hint(30);
    set_text_position(p.row, p.col);

    for (;;) {
        int count = 0;
        uint16_t value = 0;
        bool cancelled = false;
        bool done = false;
        while (!done) {
            int key = read_key();
            if (key >= '0' && key <= '9') {
                put_char(static_cast<char>(key));
                // Keys 1, 2, 3 give 1, 12, 123, and a Backspace divides back to 12; four digits
                // reach at most 9999, which fits 16 bits.
                value = static_cast<uint16_t>(value * 10 + (key - '0'));
                ++count;
                done = count == FIELD_WIDTH;
            } else if (key == CODE_BACKSPACE) {
                if (count > 0) {
                    --count;
                    value = static_cast<uint16_t>(value / 10);
                    put_char('\b');
                    put_char(' ');
                    put_char('\b');
                }
            } else if (key == CODE_ENTER || key == CODE_LINE_FEED) {
                // Enter with no digits leaves value 0, which confirm_check_number turns down.
                done = true;
            } else if (key == CODE_ESCAPE) {
                cancelled = done = true;
            } else if (key == 0) {
                // Of the extended keys only Right means anything here.
                cancelled = done = read_key() == SCAN_RIGHT;
            }
        }
        if (cancelled) {
            blank_prompt_row(1, 50);
            set_text_position(p.row, p.col);
            write_formatted("    ");
            return 0;
        }
        if (confirm_check_number(value, p.row, p.col)) return value;
    }
}
