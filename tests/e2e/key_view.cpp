// Key view: a box drawn with the box bytes, every byte's glyph, and a log
// of each key code read_key returns. Q ends it normally, F through
// fatal_exit, T through fatal_exit with control bytes in the message.
// For the real-terminal tests; not installed.
#include <cstdio>
#include <string>

#include "console/console.h"
#include "console/console_state.h"

namespace {

void row_of(int row, char left, char fill, char right) {
    set_text_position(row, 1);
    std::string line(80, fill);
    line.front() = left;
    line.back() = right;
    write_formatted("%s", line.c_str());
}

void draw() {
    row_of(1, BOX_DTL, BOX_DH, BOX_DTR);
    for (int r = 2; r <= 22; ++r) row_of(r, BOX_DV, ' ', BOX_DV);
    row_of(3, BOX_DT_RIGHT, BOX_DH, BOX_DT_LEFT);
    row_of(14, BOX_DT_RIGHT, BOX_DH, BOX_DT_LEFT);
    set_text_position(14, 40);
    put_char(BOX_DT_DOWN);
    row_of(23, BOX_DBL, BOX_DH, BOX_DBR);
    set_text_position(23, 40);
    put_char(BOX_DT_UP);
    set_text_position(2, 3);
    write_text("key view: Q quits, F fails");
    // Every byte, 32 to a row between single bars; written into the grid
    // directly because line ends and backspaces are bytes too here.
    for (int b = 0; b < 256; ++b) {
        int r = 15 + b / 32, c = 4 + b % 32;
        console.ch[r - 1][c - 1] = static_cast<unsigned char>(b);
    }
    for (int r = 15; r <= 22; ++r) {
        set_text_position(r, 3);
        put_char(BOX_SV);
        set_text_position(r, 36);
        put_char(BOX_SV);
        set_text_position(r, 42);
        write_formatted("%02X-%02X", (r - 15) * 32, (r - 15) * 32 + 31);
    }
    // Highlighted cells, to check the colours.
    set_text_position(2, 60);
    int text = set_text_color(COLOR_BLACK_PC);
    int back = set_background_color(COLOR_LIGHT_GREY_PC);
    write_text("HIGH");
    set_text_color(text);
    set_background_color(back);
}

}  // namespace

int main() {
    if (!console_start_terminal()) return 2;
    draw();
    int count = 0;
    set_text_window(4, 2, 13, 79);
    for (;;) {
        int key = read_key();
        char line[40];
        if (key == 0) {
            int scan = read_key();
            std::snprintf(line, sizeof line, "\n%d: 0 %02X", ++count, scan);
        } else {
            std::snprintf(line, sizeof line, "\n%d: %d", ++count, key);
        }
        write_text(line);
        if (key == 'Q') {
            set_text_window(1, 1, 25, 80);
            set_text_position(24, 1);
            write_formatted("bye");
            end_process(0);
        }
        if (key == 'F') {
            set_text_window(1, 1, 25, 80);
            set_text_position(24, 1);
            fatal_exit(3, "\n\nA fatal test message %d.", 3);
        }
        if (key == 'T') {
            // A name as a damaged file could hold it: an escape sequence
            // that sets the terminal's title, and a bell.
            set_text_window(1, 1, 25, 80);
            set_text_position(24, 1);
            fatal_exit(4, "\n\nA fatal name %s.", "\x1b]2;OWNED\x07");
        }
    }
}
