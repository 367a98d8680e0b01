// The terminal's input decoded by its grammar: every escape sequence is
// read whole, up to its final byte, and is a key of the table, a key the
// register does not use (an extended key with SCAN_UNUSED_KEY, never a
// character), or no key at all (mouse, focus and status reports: dropped).
#include "console/terminal_keys.h"

#include <cwchar>

#include "console/console.h"
#include "console/cp437.h"

namespace {

constexpr unsigned char ESC = 0x1B;
constexpr size_t LONGEST_SEQUENCE = 4096;  // past this it is noise, dropped

// What one piece of input stands for.
enum Meaning { NOTHING, PLAIN, EXTENDED };

struct Key {
    Meaning meaning;
    int code;
};

static_assert(SCAN_UNUSED_KEY != SCAN_ALT_D && SCAN_UNUSED_KEY != SCAN_F9 &&
                  SCAN_UNUSED_KEY != SCAN_F10 &&
                  (SCAN_UNUSED_KEY < SCAN_HOME || SCAN_UNUSED_KEY > SCAN_DEL),
              "the unused key must not be a key of the table");

constexpr Key NO_KEY = {NOTHING, 0};
constexpr Key UNUSED_KEY = {EXTENDED, SCAN_UNUSED_KEY};

constexpr Key plain_key(int c) {
    return {PLAIN, c};
}
constexpr Key extended_key(int scan) {
    return {EXTENDED, scan};
}

// The terminal's facts (set_terminal_keys).
int backspace = 127;
int erase = -1;  // the tty's erase character, when it is 8 or 127
bool utf8_input = true;
std::vector<NamedSequence> named_sequences;

std::string pending;    // bytes fed and not yet decoded
bool in_paste = false;  // between the markers of a bracketed paste
bool skipping = false;  // the rest of an overlong sequence is being dropped

// The final byte of a CSI sequence ESC [ ... X and the key it is without
// modifiers; UNUSED for a key the register has no use for.
struct FinalKey {
    char final_byte;
    Key key;
};
// clang-format off
constexpr FinalKey CSI_LETTER_KEYS[] = {
    {'A', extended_key(SCAN_UP)},   {'B', extended_key(SCAN_DOWN)},
    {'C', extended_key(SCAN_RIGHT)}, {'D', extended_key(SCAN_LEFT)},
    {'H', extended_key(SCAN_HOME)}, {'F', extended_key(SCAN_END)},
    {'E', UNUSED_KEY},  // keypad 5
    {'G', UNUSED_KEY},  // keypad 5 on the Linux console
    {'P', UNUSED_KEY},  {'Q', UNUSED_KEY}, {'R', UNUSED_KEY}, {'S', UNUSED_KEY},  // F1-F4
    {'Z', UNUSED_KEY},  // Shift-Tab
    {'a', UNUSED_KEY},  {'b', UNUSED_KEY}, {'c', UNUSED_KEY}, {'d', UNUSED_KEY},  // rxvt Shift
    {'^', UNUSED_KEY},  {'@', UNUSED_KEY}, {'$', UNUSED_KEY},  // rxvt Ctrl, Ctrl-Shift, Shift
    {'u', UNUSED_KEY},  // a key in the CSI u form
};
// clang-format on

// ESC [ n ~: the keys by their number n.
struct NumberKey {
    int number;
    Key key;
};
// clang-format off
constexpr NumberKey TILDE_KEYS[] = {
    {1, extended_key(SCAN_HOME)}, {7, extended_key(SCAN_HOME)}, {4, extended_key(SCAN_END)},
    {8, extended_key(SCAN_END)},  {2, extended_key(SCAN_INS)},  {3, extended_key(SCAN_DEL)},
    {5, extended_key(SCAN_PGUP)}, {6, extended_key(SCAN_PGDN)}, {20, extended_key(SCAN_F9)},
    {21, extended_key(SCAN_F10)},
};
// clang-format on

// ESC O X: cursor keys in application mode and the numeric keypad, which
// types its characters.
// clang-format off
constexpr FinalKey SS3_KEYS[] = {
    {'A', extended_key(SCAN_UP)},    {'B', extended_key(SCAN_DOWN)},
    {'C', extended_key(SCAN_RIGHT)}, {'D', extended_key(SCAN_LEFT)},
    {'H', extended_key(SCAN_HOME)},  {'F', extended_key(SCAN_END)},
    {'M', plain_key(CODE_ENTER)},
    {'p', plain_key('0')}, {'q', plain_key('1')}, {'r', plain_key('2')}, {'s', plain_key('3')},
    {'t', plain_key('4')}, {'u', plain_key('5')}, {'v', plain_key('6')}, {'w', plain_key('7')},
    {'x', plain_key('8')}, {'y', plain_key('9')}, {'n', plain_key('.')}, {'k', plain_key('+')},
    {'m', plain_key('-')}, {'j', plain_key('*')}, {'o', plain_key('/')}, {'l', plain_key(',')},
    {'X', plain_key('=')},
};
// clang-format on

bool is_parameter(unsigned char c) {
    return c >= 0x30 && c <= 0x3F;
}
bool is_intermediate(unsigned char c) {
    return c >= 0x20 && c <= 0x2F;
}
bool is_final(unsigned char c) {
    return c >= 0x40 && c <= 0x7E;
}

// The numbers of a parameter text "1;5": missing ones are -1.
void numbers_of(const std::string& params, int& first, int& second) {
    first = second = -1;
    int* target = &first;
    for (char c : params) {
        if (c == ';') {
            if (target == &second) return;
            target = &second;
        } else if (c >= '0' && c <= '9') {
            int value = *target < 0 ? 0 : *target;
            if (value < 100000) *target = value * 10 + (c - '0');
        }
    }
}

// A modifier parameter (xterm's 1;5 for Ctrl, ...) other than none.
bool modified(int modifier) {
    return modifier > 1;
}

Key key_from_final(const FinalKey* table, size_t count, char final_byte) {
    for (size_t i = 0; i < count; ++i)
        if (table[i].final_byte == final_byte) return table[i].key;
    return NO_KEY;
}

// A complete CSI sequence: ESC [ params intermediates final.
Key csi_key(const std::string& params, const std::string& intermediates, char final_byte) {
    bool private_marker = !params.empty() && params[0] >= '<' && params[0] <= '?';
    if (private_marker || !intermediates.empty()) return NO_KEY;  // reports, SGR mouse
    int first, second;
    numbers_of(params, first, second);
    if (final_byte == '~' || final_byte == '^' || final_byte == '@' || final_byte == '$') {
        if (first < 0) return NO_KEY;
        if (first == 200) {
            in_paste = true;
            return NO_KEY;
        }
        if (first == 201) {
            in_paste = false;
            return NO_KEY;
        }
        if (final_byte != '~' || modified(second)) return UNUSED_KEY;
        for (const NumberKey& k : TILDE_KEYS)
            if (k.number == first) return k.key;
        return UNUSED_KEY;  // F1-F8, F11, F12, F13-F20, Menu, ...
    }
    if (final_byte == 'R' && first > 1) return NO_KEY;  // a cursor position report
    if ((final_byte == 'I' || final_byte == 'O') && params.empty()) return NO_KEY;  // focus
    Key key = key_from_final(CSI_LETTER_KEYS, std::size(CSI_LETTER_KEYS), final_byte);
    if (key.meaning == NOTHING) return NO_KEY;  // mouse reports, status reports, ...
    if (first > 1 || modified(second)) return UNUSED_KEY;
    return key;
}

// A complete SS3 sequence: ESC O params final. Every one is a key.
Key ss3_key(const std::string& params, char final_byte) {
    int first, second;
    numbers_of(params, first, second);
    Key key = key_from_final(SS3_KEYS, std::size(SS3_KEYS), final_byte);
    if (key.meaning == NOTHING || first > 1 || modified(second)) return UNUSED_KEY;
    return key;
}

const NamedSequence* named(const std::string& sequence) {
    for (const NamedSequence& n : named_sequences)
        if (n.bytes == sequence) return &n;
    return nullptr;
}

// How one piece of input ended: consumed bytes and what they stand for.
struct Piece {
    size_t length;  // 0: not complete yet, wait for more
    Key key;
    bool lone;  // only ESC and the introducer came: the ESC is the Escape key
};

constexpr Piece WAIT = {0, NO_KEY, false};

// An escape sequence that starts at `at` with ESC and the introducer
// ('[' or 'O') after it; the key is not yet looked up by name.
Piece sequence_at(size_t at, bool timed_out) {
    const size_t n = pending.size();
    const unsigned char introducer = static_cast<unsigned char>(pending[at + 1]);
    size_t i = at + 2;
    if (i >= n) {
        // Only the introducer came: a person's Escape, then the character.
        if (!timed_out) return WAIT;
        return {1, NO_KEY, true};
    }
    if (introducer == '[') {
        unsigned char c = static_cast<unsigned char>(pending[i]);
        if (c == '[') {  // the Linux console's F1-F5: ESC [ [ A .. E
            if (i + 1 >= n) return timed_out ? Piece{n - at, NO_KEY, false} : WAIT;
            return {i + 2 - at, UNUSED_KEY, false};
        }
        if (c == 'M') {  // an X10 mouse report: three bytes follow
            if (i + 3 >= n) return timed_out ? Piece{n - at, NO_KEY, false} : WAIT;
            return {i + 4 - at, NO_KEY, false};
        }
    }
    std::string params, intermediates;
    for (; i < n && i - at < LONGEST_SEQUENCE; ++i) {
        unsigned char c = static_cast<unsigned char>(pending[i]);
        if (intermediates.empty() && is_parameter(c)) {
            params += static_cast<char>(c);
        } else if (c == '$' && introducer == '[' && !params.empty() &&
                   params.find_first_not_of("0123456789") == std::string::npos) {
            // rxvt's Shift forms end in '$' (ESC [ 2 $), where a report
            // would carry two numbers before it.
            return {i + 1 - at, csi_key(params, intermediates, '$'), false};
        } else if (is_intermediate(c)) {
            intermediates += static_cast<char>(c);
        } else if (is_final(c)) {
            Key key = introducer == '[' ? csi_key(params, intermediates, static_cast<char>(c))
                                        : ss3_key(params, static_cast<char>(c));
            return {i + 1 - at, key, false};
        } else {
            // A byte that cannot be in a sequence ends it unfinished; the
            // byte itself is read afresh.
            return {i - at, NO_KEY, false};
        }
    }
    if (i - at >= LONGEST_SEQUENCE) {
        skipping = true;  // up to its final byte, so none of it is typed
        return {i - at, NO_KEY, false};
    }
    return timed_out ? Piece{n - at, NO_KEY, false} : WAIT;
}

// A key of the keypad in application mode (ESC O and its final byte),
// which types its character or is Enter.
bool keypad_sequence(const std::string& sequence) {
    return sequence.size() == 3 && sequence[1] == 'O' &&
           key_from_final(SS3_KEYS, std::size(SS3_KEYS), sequence[2]).meaning == PLAIN;
}

// The sequence from `at`, with the terminal's named sequences first; the
// keypad's keys keep their characters even where the terminal's entry names
// the same bytes for a function key (vt100's F9 and F10 are its 7 and 8).
Piece named_or_sequence_at(size_t at, bool timed_out) {
    Piece p = sequence_at(at, timed_out);
    if (p.length == 0 || p.lone) return p;
    std::string sequence = pending.substr(at, p.length);
    if (keypad_sequence(sequence)) return p;
    if (const NamedSequence* k = named(sequence)) {
        if (!in_paste) p.key = k->extended ? extended_key(k->code) : plain_key(k->code);
    }
    return p;
}

// The bytes of the character after an Escape (pending[1] on): one, or a
// whole UTF-8 character; 0 while the rest of one may still come.
size_t alt_character_length(bool timed_out) {
    unsigned char lead = static_cast<unsigned char>(pending[1]);
    if (!utf8_input || lead < 0xC2 || lead > 0xF4) return 1;
    size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    size_t k = 1;
    for (; k < length; ++k) {
        if (1 + k >= pending.size()) return timed_out ? k : 0;
        if ((static_cast<unsigned char>(pending[1 + k]) & 0xC0) != 0x80) break;
    }
    return k;
}

Piece escape_at(bool timed_out) {
    const size_t n = pending.size();
    if (n < 2) return timed_out ? Piece{1, plain_key(CODE_ESCAPE), false} : WAIT;
    unsigned char next = static_cast<unsigned char>(pending[1]);
    if (next == '[' || next == 'O') {
        Piece p = named_or_sequence_at(0, timed_out);
        // Alt-[ or Alt-O: the introducer and nothing after it.
        if (p.lone)
            return in_paste ? Piece{1, plain_key(CODE_ESCAPE), false} : Piece{2, UNUSED_KEY, false};
        return p;
    }
    if (next == ESC) {
        // Alt with a key that sends a sequence: ESC ESC [ A.
        if (n < 3) return timed_out ? Piece{1, plain_key(CODE_ESCAPE), false} : WAIT;
        unsigned char third = static_cast<unsigned char>(pending[2]);
        if (third != '[' && third != 'O') return {1, plain_key(CODE_ESCAPE), false};
        Piece p = named_or_sequence_at(1, timed_out);
        if (p.length == 0) return WAIT;
        if (p.lone) return {1, plain_key(CODE_ESCAPE), false};
        return {p.length + 1, p.key.meaning == NOTHING ? NO_KEY : UNUSED_KEY, false};
    }
    if (next == 'd' || next == 'D') return {2, extended_key(SCAN_ALT_D), false};
    // Pasted text keeps its characters: the Escape alone is dropped.
    if (in_paste) return {1, plain_key(CODE_ESCAPE), false};
    // Alt with a key (or Escape and a key arriving together): one key that
    // no editor uses, never the Escape menu and then the key.
    size_t length = alt_character_length(timed_out);
    if (length == 0) return WAIT;
    return {1 + length, UNUSED_KEY, false};
}

// A character of the locale at the start of pending, from its first byte.
Piece character(bool timed_out) {
    unsigned char lead = static_cast<unsigned char>(pending[0]);
    if (!utf8_input) {
        wint_t wide = std::btowc(lead);
        char32_t u = wide == WEOF ? lead : static_cast<char32_t>(wide);
        int byte = cp437_from_unicode(u);
        return {1, byte > 0 ? plain_key(byte) : NO_KEY, false};
    }
    size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    if (length == 1 || lead > 0xF4) return {1, NO_KEY, false};  // not a first byte
    char32_t u = lead & (0x3F >> (length - 1));
    for (size_t k = 1; k < length; ++k) {
        if (k >= pending.size()) return timed_out ? Piece{k, NO_KEY, false} : WAIT;
        unsigned char c = static_cast<unsigned char>(pending[k]);
        if ((c & 0xC0) != 0x80) return {k, NO_KEY, false};
        u = u << 6 | (c & 0x3F);
    }
    int byte = cp437_from_unicode(u);
    return {length, byte > 0 ? plain_key(byte) : NO_KEY, false};
}

Piece next_piece(bool timed_out) {
    unsigned char c = static_cast<unsigned char>(pending[0]);
    if (skipping) {
        if (is_parameter(c) || is_intermediate(c)) return {1, NO_KEY, false};
        skipping = false;
        if (is_final(c)) return {1, NO_KEY, false};
    }
    // The 8-bit introducers CSI and SS3 (as UTF-8 or as single bytes) are
    // read as their 7-bit forms.
    size_t c1_length = 0;
    unsigned char c1 = 0;
    if (utf8_input && c == 0xC2 && pending.size() >= 2) {
        c1 = static_cast<unsigned char>(pending[1]);
        c1_length = 2;
    } else if (!utf8_input) {
        c1 = c;
        c1_length = 1;
    }
    if (c1 == 0x9B || c1 == 0x8F) {
        pending.replace(0, c1_length, c1 == 0x9B ? "\x1b[" : "\x1bO");
        return next_piece(timed_out);
    }
    if (c == ESC) {
        Piece p = escape_at(timed_out);
        // Pasted text carries no keys but its characters and Enter.
        if (in_paste && p.key.meaning == EXTENDED) p.key = NO_KEY;
        if (in_paste && p.key.meaning == PLAIN && p.key.code == CODE_ESCAPE) p.key = NO_KEY;
        return p;
    }
    if (c >= 0x80) return character(timed_out);
    if (in_paste) {
        if (c == '\r') return {1, plain_key(CODE_ENTER), false};
        return {1, c < 0x20 || c == 0x7F ? NO_KEY : plain_key(c), false};
    }
    if (c == 0) return {1, NO_KEY, false};  // would read as the start of an extended key
    if (c == backspace || c == erase) return {1, plain_key(CODE_BACKSPACE), false};
    if (c == 8 || c == 127) return {1, plain_key(CODE_CTRL_BACKSPACE), false};
    return {1, plain_key(c), false};  // CR is Enter, line feed stays 10
}

void emit(const Key& key, std::deque<int>& out) {
    if (key.meaning == PLAIN) {
        out.push_back(key.code);
    } else if (key.meaning == EXTENDED) {
        out.push_back(0);
        out.push_back(key.code);
    }
}

}  // namespace

// clang-format off
const TerminfoKey TERMINFO_KEYS[] = {
    {"kcuu1", SCAN_UP, true},   {"kcud1", SCAN_DOWN, true}, {"kcub1", SCAN_LEFT, true},
    {"kcuf1", SCAN_RIGHT, true}, {"khome", SCAN_HOME, true}, {"kend", SCAN_END, true},
    {"kpp", SCAN_PGUP, true},   {"knp", SCAN_PGDN, true},   {"kich1", SCAN_INS, true},
    {"kdch1", SCAN_DEL, true},  {"kf9", SCAN_F9, true},     {"kf10", SCAN_F10, true},
    {"kent", CODE_ENTER, false},
};
// clang-format on
const int TERMINFO_KEY_COUNT = static_cast<int>(std::size(TERMINFO_KEYS));

void set_terminal_keys(int backspace_byte, bool utf8, const std::vector<NamedSequence>& named,
                       int erase_byte) {
    backspace = backspace_byte == 8 ? 8 : 127;
    erase = erase_byte == 8 || erase_byte == 127 ? erase_byte : -1;
    utf8_input = utf8;
    named_sequences = named;
    pending.clear();
    in_paste = false;
    skipping = false;
}

void feed_terminal_bytes(const char* bytes, size_t n) {
    pending.append(bytes, n);
}

bool decode_terminal_input(bool timed_out, std::deque<int>& out) {
    while (!pending.empty()) {
        Piece p = next_piece(timed_out);
        if (p.length == 0) return true;
        emit(p.key, out);
        pending.erase(0, p.length);
    }
    return false;
}

std::vector<int> decode_terminal_bytes(const std::string& bytes) {
    feed_terminal_bytes(bytes.data(), bytes.size());
    std::deque<int> out;
    decode_terminal_input(false, out);
    decode_terminal_input(true, out);
    return {out.begin(), out.end()};
}
