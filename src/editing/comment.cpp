/*
 * Edits a comment directly in the caller's buffer and keeps the screen in step, one key at a time.
 * The cursor position counts from 1, so the character under it is comment[place - 1], and the edit
 * ends once it passes the last place. Deletions close the gap in the buffer first and then repaint
 * the whole field. There is no working copy, so Escape keeps the changes just as Enter does.
 */
#include "editing/comment.h"

#include <cstdio>
#include <cstring>

#include "console/clock.h"
#include "console/console.h"
#include "screen/screen.h"

namespace {

constexpr int HINT_COLUMN = 24;
constexpr int DATE_CHARS_TYPED = 5;  // mm/dd

// Removes the character at index i; the rest moves left, the last place
// becomes a blank.
void delete_place(char* comment, int i) {
    // With "abcd" and i = 1 the text becomes "acd", and the blank that enters at the end keeps the
    // length at 19.
    for (int k = i; k < COMMENT_PLACES - 1; ++k) comment[k] = comment[k + 1];
    comment[COMMENT_PLACES - 1] = ' ';
}

void write_field(const char* comment, TextPosition p, int place) {
    set_text_position(p.row, p.col);
    write_comment_field(comment);
    set_text_position(p.row, p.col + place - 1);
}

}  // namespace

void write_comment_field(const char* comment) {
    char field[COMMENT_PLACES + 1];
    // Short text is padded and long text cut to exactly 19 characters, so what stood in the field
    // before is fully overwritten.
    std::snprintf(field, sizeof field, "%-19.19s", comment);
    for (int i = 0; i < COMMENT_PLACES; ++i) field[i] = shown(field[i]);
    write_formatted("%s", field);
}

void edit_comment(char* comment) {
    // A comment shorter than the field (a new row's is empty) is padded so
    // that every place holds a character and typing past its end cannot
    // leave a terminator inside the text.
    size_t length = std::strlen(comment);
    if (length < COMMENT_PLACES) {
        std::memset(comment + length, ' ', COMMENT_PLACES - length);
        comment[COMMENT_PLACES] = '\0';
    }

    TextPosition p = get_text_position();
    write_on_prompt_row(HINT_COLUMN, "Press Alt-D to enter today's date.");
    set_text_position(p.row, p.col);

    int place = 1;
    bool ended = false;
    while (!ended && place <= COMMENT_PLACES) {
        int key = read_key();
        if (key >= 32 && key <= 126) {
            put_char(static_cast<char>(key));
            comment[place - 1] = static_cast<char>(key);
            ++place;
        } else if (key == CODE_BACKSPACE) {
            if (place > 1) {
                // The character before the cursor has index place - 2: at place 4, index 2 goes
                // and the cursor moves to place 3.
                delete_place(comment, place - 2);
                --place;
                write_field(comment, p, place);
            }
        } else if (key == CODE_ENTER || key == CODE_ESCAPE) {
            ended = true;
        } else if (key == 0) {
            int scan = read_key();
            if (scan == SCAN_DEL) {
                delete_place(comment, place - 1);
                write_field(comment, p, place);
            } else if (scan == SCAN_LEFT) {
                if (place > 1) {
                    put_char('\b');
                    --place;
                }
            } else if (scan == SCAN_RIGHT) {
                // Writing the character already there moves the cursor on without changing the
                // text; at place 19 this ends the edit.
                put_char(shown(comment[place - 1]));
                ++place;
            } else if (scan == SCAN_ALT_D) {
                char date[9];
                char time[9];
                clock_now(date, time);
                // Begun at place 17, only three of the five characters fit, and the edit then
                // ends.
                for (int k = 0; k < DATE_CHARS_TYPED && place <= COMMENT_PLACES; ++k) {
                    put_char(date[k]);
                    comment[place - 1] = date[k];
                    ++place;
                }
            }
        }
    }

    blank_prompt_row(HINT_COLUMN, 34);
    set_text_position(p.row, p.col);
}
