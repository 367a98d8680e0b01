// What the terminal sends, turned into the console's key codes: one table,
// one decoder over the bytes as they arrive. Knows nothing of curses; the
// terminal backend hands it what terminfo says about the terminal.
#pragma once
#include <cstddef>
#include <deque>
#include <string>
#include <vector>

// How long the rest of an escape sequence may take to follow its Escape;
// an Escape with nothing after it for this long is the Escape key.
constexpr int ESCAPE_DELAY_MS = 25;

// A sequence the terminal's description names for one of the keys the
// console knows (cursor keys, Home, ..., F9, F10, the keypad's Enter).
struct NamedSequence {
    std::string bytes;
    int code;  // plain code, or scan code when extended
    bool extended;
};

// The terminal's own facts: the byte its Backspace key sends (terminfo's
// kbs; the other of 8 and 127 is then Ctrl-Backspace), whether characters
// arrive as UTF-8, and its named key sequences, which win over the
// built-in table. erase_byte is the tty's erase character (VERASE): when
// it is 8 or 127 it is Backspace too. Also forgets any input not yet decoded.
void set_terminal_keys(int backspace_byte, bool utf8, const std::vector<NamedSequence>& named,
                       int erase_byte = -1);

// The sequences the console knows for the terminfo key names it uses
// ("kcuu1", "khome", "kf9", "kent", ...): each name with its key.
struct TerminfoKey {
    const char* name;
    int code;
    bool extended;
};
extern const TerminfoKey TERMINFO_KEYS[];
extern const int TERMINFO_KEY_COUNT;

// Bytes read from the terminal, to be decoded.
void feed_terminal_bytes(const char* bytes, size_t n);

// Decodes the whole keys among the bytes fed so far, appending their codes
// to out (a plain code, or 0 and a scan code). When timed_out, nothing came
// within the Escape delay, so what is left is decided now. Returns true
// when bytes are left that may begin a longer sequence: the caller waits
// up to the Escape delay for more, then calls again with timed_out.
bool decode_terminal_input(bool timed_out, std::deque<int>& out);

// The whole decoding of bytes that arrive at once and nothing after: for
// tests and the fuzz target.
std::vector<int> decode_terminal_bytes(const std::string& bytes);
