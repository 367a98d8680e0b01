// Headless backend: keys from a list, the grid read back as text.
#include "console/headless.h"

#include <cstdio>
#include <deque>

#include "console/console_state.h"

namespace {

// Runs the console without a terminal: key codes come from a queue that the tests fill, and
// reading from an empty queue ends the process instead of blocking. The grid can be read back as
// text at any time, and finish also writes it with its attributes when a dump path is set.
// Starting or resetting drops queued keys and blanks the grid, so it has to come before keys are
// pushed; the dump path is kept.
std::deque<int> keys;
std::string dump_path;

std::string row_text(int row) {
    return std::string(reinterpret_cast<const char*>(console.ch[row - 1]), SCREEN_COLS);
}

char ascii_for(unsigned char c) {
    // clang-format off
    switch (c) {
        case 0xCD: return '=';
        case 0xC4: return '-';
        case 0xBA: case 0xB3: return '|';
        case 0xB0: case 0xB1: case 0xB2: case 0xDB: case 0xDC: case 0xDD: case 0xDE: case 0xDF:
            return '#';
        default: break;
    }
    // clang-format on
    // Corners, tees and crosses of both line weights.
    if ((c >= 0xB4 && c <= 0xBC && c != 0xBA) || (c >= 0xBD && c <= 0xDA && c != 0xCD && c != 0xC4))
        return '+';
    return static_cast<char>(c);
}

int read_next_key() {
    while (!keys.empty() && keys.front() == HEADLESS_KEY_PAUSE) keys.pop_front();
    // The program is now waiting, so leading pauses have done their work and are gone; a queue of
    // nothing but pauses counts as exhausted too.
    if (keys.empty()) end_process(KEYS_EXHAUSTED_STATUS);
    int key = keys.front();
    keys.pop_front();
    return key;
}

bool next_key_waiting() {
    return !keys.empty() && keys.front() != HEADLESS_KEY_PAUSE;
}

void show_nothing() {}

// Tests read the message from standard error and the screen from the dump.
void finish(const std::string& message) {
    if (!message.empty()) {
        std::fputs(message.c_str(), stderr);
        std::fflush(stderr);
    }
    if (dump_path.empty()) return;
    std::FILE* f = std::fopen(dump_path.c_str(), "wb");
    if (!f) return;
    std::string text = headless_screen();
    std::fwrite(text.data(), 1, text.size(), f);
    // The last row has no newline of its own: the first one ends it and the second makes the blank
    // line.
    std::fputs("\n\n", f);
    for (int r = 1; r <= SCREEN_ROWS; ++r) {
        for (int c = 1; c <= SCREEN_COLS; ++c) std::fprintf(f, "%02x", cell_attr(r, c));
        std::fputc('\n', f);
    }
    std::fclose(f);
}

}  // namespace

const ConsoleBackend HEADLESS_BACKEND = {read_next_key, next_key_waiting, show_nothing, finish};

void console_start_headless() {
    headless_reset();
}

void headless_reset() {
    console_backend = &HEADLESS_BACKEND;
    console_reset_grid();
    keys.clear();
}

void headless_push_keys(const std::vector<int>& more) {
    keys.insert(keys.end(), more.begin(), more.end());
}

void headless_type(const std::string& text) {
    // Without the cast, byte 0xFF would become -1 where char is signed, and be taken for
    // HEADLESS_KEY_PAUSE.
    for (char c : text) keys.push_back(static_cast<unsigned char>(c));
}

int headless_keys_left() {
    // Counts queue entries: an extended key is two, and a pause not yet passed is one.
    return static_cast<int>(keys.size());
}

std::string headless_row(int row) {
    if (row < 1 || row > SCREEN_ROWS) return std::string(SCREEN_COLS, ' ');
    return row_text(row);
}

std::string headless_screen() {
    std::string out;
    for (int r = 1; r <= SCREEN_ROWS; ++r) {
        if (r > 1) out += '\n';
        out += row_text(r);
    }
    return out;
}

std::string headless_screen_ascii() {
    std::string out = headless_screen();
    for (char& c : out) c = ascii_for(static_cast<unsigned char>(c));
    return out;
}

void headless_dump_on_exit(const std::string& path) {
    dump_path = path;
}
