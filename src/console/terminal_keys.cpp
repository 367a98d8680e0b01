#include "console/terminal_keys.h"

#include "console/console.h"
#include "console/cp437.h"
#include "console/curses_shim.h"

namespace {

struct KeyBinding {
    const char* sequence;  // taught to curses; nullptr: a terminfo key
    int curses_key;        // for terminfo keys
    int code;              // plain code, or scan code when extended
    bool extended;
};

// clang-format off
const KeyBinding KEYS[] = {
    {nullptr, KEY_UP, SCAN_UP, true},
    {nullptr, KEY_DOWN, SCAN_DOWN, true},
    {nullptr, KEY_LEFT, SCAN_LEFT, true},
    {nullptr, KEY_RIGHT, SCAN_RIGHT, true},
    {nullptr, KEY_HOME, SCAN_HOME, true},
    {nullptr, KEY_END, SCAN_END, true},
    {nullptr, KEY_PPAGE, SCAN_PGUP, true},
    {nullptr, KEY_NPAGE, SCAN_PGDN, true},
    {nullptr, KEY_IC, SCAN_INS, true},
    {nullptr, KEY_DC, SCAN_DEL, true},
    {nullptr, KEY_F(9), SCAN_F9, true},
    {nullptr, KEY_F(10), SCAN_F10, true},
    // The sequences nearly every terminal sends, for a TERM that does not
    // quite match the terminal (vt220-style keys under an xterm entry).
    {"\033[A", 0, SCAN_UP, true},
    {"\033[B", 0, SCAN_DOWN, true},
    {"\033[D", 0, SCAN_LEFT, true},
    {"\033[C", 0, SCAN_RIGHT, true},
    {"\033OA", 0, SCAN_UP, true},
    {"\033OB", 0, SCAN_DOWN, true},
    {"\033OD", 0, SCAN_LEFT, true},
    {"\033OC", 0, SCAN_RIGHT, true},
    {"\033[1~", 0, SCAN_HOME, true},
    {"\033[7~", 0, SCAN_HOME, true},
    {"\033[H", 0, SCAN_HOME, true},
    {"\033OH", 0, SCAN_HOME, true},
    {"\033[4~", 0, SCAN_END, true},
    {"\033[8~", 0, SCAN_END, true},
    {"\033[F", 0, SCAN_END, true},
    {"\033OF", 0, SCAN_END, true},
    {"\033[5~", 0, SCAN_PGUP, true},
    {"\033[6~", 0, SCAN_PGDN, true},
    {"\033[2~", 0, SCAN_INS, true},
    {"\033[3~", 0, SCAN_DEL, true},
    {"\033[20~", 0, SCAN_F9, true},
    {"\033[21~", 0, SCAN_F10, true},
    {nullptr, KEY_ENTER, CODE_ENTER, false},
    {nullptr, KEY_BACKSPACE, CODE_BACKSPACE, false},
    // Alt-D: Escape then d. Curses waits the Escape delay for it, so a
    // lone Escape still comes through as 27.
    {"\033d", 0, SCAN_ALT_D, true},
    {"\033D", 0, SCAN_ALT_D, true},
    // The numeric keypad in application mode.
    {"\033Op", 0, '0', false},
    {"\033Oq", 0, '1', false},
    {"\033Or", 0, '2', false},
    {"\033Os", 0, '3', false},
    {"\033Ot", 0, '4', false},
    {"\033Ou", 0, '5', false},
    {"\033Ov", 0, '6', false},
    {"\033Ow", 0, '7', false},
    {"\033Ox", 0, '8', false},
    {"\033Oy", 0, '9', false},
    {"\033On", 0, '.', false},
    {"\033Ok", 0, '+', false},
    {"\033Om", 0, '-', false},
    {"\033Oj", 0, '*', false},
    {"\033Oo", 0, '/', false},
    {"\033OM", 0, CODE_ENTER, false},
};
// clang-format on
constexpr int KEY_COUNT = sizeof KEYS / sizeof KEYS[0];

// Codes above every curses key for the sequences we teach it.
int taught_code(int index) { return KEY_MAX + 1 + index; }

int plain(int c, int codes[2]) {
    codes[0] = c;
    return 1;
}

}  // namespace

void define_terminal_keys() {
    for (int i = 0; i < KEY_COUNT; ++i) {
        if (KEYS[i].sequence) define_key(KEYS[i].sequence, taught_code(i));
    }
}

int decode_terminal_key(bool function_key, int value, int codes[2]) {
    if (function_key) {
        for (int i = 0; i < KEY_COUNT; ++i) {
            int key = KEYS[i].sequence ? taught_code(i) : KEYS[i].curses_key;
            if (key != value) continue;
            if (!KEYS[i].extended) return plain(KEYS[i].code, codes);
            codes[0] = 0;
            codes[1] = KEYS[i].code;
            return 2;
        }
        return 0;  // a key this program has no use for
    }
    // clang-format off
    switch (value) {
        case 0: return 0;  // would read as the start of an extended key
        case '\r': case '\n': return plain(CODE_ENTER, codes);
        case 127: return plain(CODE_BACKSPACE, codes);
        case 8: return plain(CODE_CTRL_BACKSPACE, codes);  // what Ctrl-Backspace sends
        default: break;
    }
    // clang-format on
    if (value < 0x80) return plain(value, codes);
    // A character typed in the locale's encoding: its code page byte.
    int byte = cp437_from_unicode(static_cast<char32_t>(value));
    return byte > 0 ? plain(byte, codes) : 0;
}
