// The real-terminal backend: shows the grid through ncurses with minimal
// output and turns what the terminal sends into the console's key codes.
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>

#include "console/console_state.h"
#include "console/cp437.h"
#include "console/curses_shim.h"
#include "console/terminal_keys.h"

namespace {

volatile sig_atomic_t active = 0;    // curses is running
volatile sig_atomic_t finished = 0;  // the terminal has been given back
bool utf8 = false;
bool colours = false;
bool too_small = false;
// Without an alternate screen (the Linux console, vt220) the program's last
// screen stays in the terminal when curses ends: it is cleared for the final
// grid, or a quit would leave the register and its save question behind.
const char* clear_after_end = nullptr;

// What the terminal shows, to send only the cells that changed.
unsigned char shown_ch[SCREEN_ROWS][SCREEN_COLS];
uint8_t shown_attr[SCREEN_ROWS][SCREEN_COLS];
bool shown_valid = false;

short pair_of[8][8];  // colour pair per text/background colour, 0 = none yet
short next_pair = 1;

std::deque<int> decoded;  // key codes read but not yet returned

bool escape_pending = false;  // bytes wait that may begin a longer sequence

int signal_pipe[2] = {-1, -1};
volatile sig_atomic_t caught_signal = 0;
volatile sig_atomic_t resized = 0;

void wake_up() {
    if (signal_pipe[1] >= 0) {
        char b = 1;
        ssize_t ignored = write(signal_pipe[1], &b, 1);
        (void)ignored;
    }
}

void on_signal(int sig) {
    caught_signal = sig;
    wake_up();
}

void on_resize(int) {
    resized = 1;
    wake_up();
}

void install_signal_handlers() {
    if (pipe(signal_pipe) == 0) {
        for (int fd : signal_pipe) {
            fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
            fcntl(fd, F_SETFD, FD_CLOEXEC);
        }
    }
    struct sigaction sa {};
    sa.sa_handler = on_signal;
    sigemptyset(&sa.sa_mask);
    // No SA_RESTART: a blocking wait must wake up and end the run.
    for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) sigaction(sig, &sa, nullptr);
    // Ours before curses starts, so that curses leaves the resize to us:
    // it would report it only through its own key reading.
    sa.sa_handler = on_resize;
    sigaction(SIGWINCH, &sa, nullptr);
    signal(SIGPIPE, SIG_IGN);
}

// Bracketed paste: pasted text comes between markers, so that none of it
// can act as a key other than a character or Enter.
const char PASTE_MARKERS_ON[] = "\033[?2004h";
const char PASTE_MARKERS_OFF[] = "\033[?2004l";
// The keypad in application mode sends its keys as sequences the decoder
// knows (its Enter as ESC O M, never the line feed some terminals send in
// numeric mode); numeric mode comes back at the end.
const char KEYPAD_APPLICATION[] = "\033=";
const char KEYPAD_NUMERIC[] = "\033>";

// What a crash sends to give the terminal back, made ready at start: a
// crash handler can only write bytes, not call curses.
char crash_restore[256];
size_t crash_restore_length = 0;
struct termios shell_modes;
volatile sig_atomic_t have_shell_modes = 0;

// A string capability of the terminal's description; null when it has none
// (absent or cancelled).
const char* terminfo_string(const char* name) {
    const char* text = tigetstr(name);
    // curses' own mark for a cancelled capability is the pointer (char*)-1.
    // NOLINTNEXTLINE(performance-no-int-to-ptr)
    return text == reinterpret_cast<const char*>(-1) ? nullptr : text;
}

// Null text (a capability the terminal lacks) adds nothing.
void add_restore(const char* text) {
    if (text == nullptr) return;
    size_t n = std::strlen(text);
    if (crash_restore_length + n > sizeof crash_restore) return;
    // A byte buffer written with its length, never read as a C string.
    // NOLINTNEXTLINE(bugprone-not-null-terminated-result)
    std::memcpy(crash_restore + crash_restore_length, text, n);
    crash_restore_length += n;
}

// Normal colours, a visible cursor, the keypad's normal mode and the
// shell's screen; then the modes the shell had. Async-signal-safe.
void on_crash(int sig) {
    if (active && !finished) {
        finished = 1;
        ssize_t ignored = write(STDOUT_FILENO, crash_restore, crash_restore_length);
        (void)ignored;
        if (have_shell_modes) tcsetattr(STDIN_FILENO, TCSANOW, &shell_modes);
    }
    // The handler is gone (SA_RESETHAND): the signal now does what it
    // would have done without us.
    raise(sig);
}

void install_crash_handlers() {
    for (const char* capability : {"sgr0", "cnorm", "rmkx", "rmcup"})
        add_restore(terminfo_string(capability));
    add_restore(PASTE_MARKERS_OFF);
    add_restore(KEYPAD_NUMERIC);
    struct sigaction sa {};
    sa.sa_handler = on_crash;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = static_cast<int>(SA_RESETHAND | SA_NODEFER);
    for (int sig : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE}) sigaction(sig, &sa, nullptr);
}

// Whether standard error shows on the same terminal as the screen.
bool error_is_the_terminal() {
    struct stat out {
    }, err{};
    if (!isatty(STDERR_FILENO)) return false;
    if (fstat(STDOUT_FILENO, &out) != 0 || fstat(STDERR_FILENO, &err) != 0) return true;
    return out.st_rdev == err.st_rdev;
}

void write_out(const char* text) {
    ssize_t ignored = write(STDOUT_FILENO, text, std::strlen(text));
    (void)ignored;
}

// Puts the keypad into application mode on every terminal (curses' keypad
// setting does so only where the terminal's description says how) and asks
// for pasted text between markers.
void input_modes_on() {
    write_out(KEYPAD_APPLICATION);
    write_out(PASTE_MARKERS_ON);
}

const short CURSES_OF_PC[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                               COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

void curses_attr(uint8_t a, attr_t& attrs, short& pair) {
    int fg = a & 0x0F, bg = (a >> 4) & 0x07;
    attrs = A_NORMAL;
    pair = 0;
    if (colours) {
        short& p = pair_of[fg & 7][bg];
        if (p == 0 && next_pair < COLOR_PAIRS && next_pair < 64) {
            init_pair(next_pair, CURSES_OF_PC[fg & 7], CURSES_OF_PC[bg]);
            p = next_pair++;
        }
        if (p != 0) {
            pair = p;
            if (fg & 8) attrs |= A_BOLD;
            return;
        }
    }
    // No colours (or no pair left): a light background is reverse video.
    if (bg != 0) attrs |= A_REVERSE;
    if (fg & 8) attrs |= A_BOLD;
}

chtype line_char(unsigned char c) {
    // clang-format off
    switch (c) {
        case 0xB3: case 0xBA: return ACS_VLINE;
        case 0xC4: case 0xCD: return ACS_HLINE;
        case 0xC9: case 0xDA: case 0xD5: case 0xD6: return ACS_ULCORNER;
        case 0xBB: case 0xBF: case 0xB7: case 0xB8: return ACS_URCORNER;
        case 0xC8: case 0xC0: case 0xD3: case 0xD4: return ACS_LLCORNER;
        case 0xBC: case 0xD9: case 0xBD: case 0xBE: return ACS_LRCORNER;
        case 0xCB: case 0xC2: case 0xD1: case 0xD2: return ACS_TTEE;
        case 0xCA: case 0xC1: case 0xCF: case 0xD0: return ACS_BTEE;
        case 0xCC: case 0xC3: case 0xC6: case 0xC7: return ACS_LTEE;
        case 0xB9: case 0xB4: case 0xB5: case 0xB6: return ACS_RTEE;
        case 0xCE: case 0xC5: case 0xD7: case 0xD8: return ACS_PLUS;
        case 0xB0: case 0xB1: case 0xB2: return ACS_CKBOARD;
        case 0xDB: case 0xDC: case 0xDD: case 0xDE: case 0xDF: return ACS_BLOCK;
        default: return static_cast<unsigned char>(cp437_ascii(c));
    }
    // clang-format on
}

void draw_cell(int r, int c) {
    unsigned char ch = console.ch[r][c];
    attr_t attrs;
    short pair;
    curses_attr(console.attr[r][c], attrs, pair);
    if (utf8) {
        wchar_t text[2] = {static_cast<wchar_t>(CP437_GLYPHS[ch]), 0};
        cchar_t cell;
        setcchar(&cell, text, attrs, pair, nullptr);
        mvadd_wch(r, c, &cell);
    } else {
        mvaddch(r, c, line_char(ch) | attrs | COLOR_PAIR(pair));
    }
    shown_ch[r][c] = ch;
    shown_attr[r][c] = console.attr[r][c];
}

void show_too_small() {
    erase();
    curs_set(0);
    mvprintw(0, 0, "talveno needs a terminal of at least 80x25;");
    mvprintw(1, 0, "this one is %dx%d. Please enlarge it.", COLS, LINES);
    refresh();
}

// Copies the changed cells and puts the cursor where the grid has it.
void show_grid() {
    if (too_small) return;
    for (int r = 0; r < SCREEN_ROWS; ++r) {
        for (int c = 0; c < SCREEN_COLS; ++c) {
            if (!shown_valid || shown_ch[r][c] != console.ch[r][c] ||
                shown_attr[r][c] != console.attr[r][c])
                draw_cell(r, c);
        }
    }
    shown_valid = true;
    move(console.row - 1, console.col - 1);
    refresh();
}

void handle_resize() {
    bool was_small = too_small;
    too_small = LINES < SCREEN_ROWS || COLS < SCREEN_COLS;
    if (too_small) {
        show_too_small();
        return;
    }
    if (was_small) curs_set(1);
    clear();
    shown_valid = false;
    show_grid();
    input_modes_on();
}

[[noreturn]] void end_by_signal(int sig) {
    end_process(128 + sig);
}

void take_resize() {
    resized = 0;
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0)
        resizeterm(size.ws_row, size.ws_col);
    handle_resize();
}

// Decodes the whole keys of what has been read into `decoded`; timed_out:
// nothing more came within the Escape delay.
void decode_pending(bool timed_out) {
    size_t before = decoded.size();
    escape_pending = decode_terminal_input(timed_out, decoded);
    // Nobody can see what they type on a screen that is too small.
    if (too_small) decoded.resize(before);
}

// Reads what the terminal has sent (it is there: poll said so) and decodes it.
void read_terminal() {
    char bytes[512];
    ssize_t n = read(STDIN_FILENO, bytes, sizeof bytes);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
    if (n <= 0) end_by_signal(SIGHUP);  // the terminal is gone
    feed_terminal_bytes(bytes, static_cast<size_t>(n));
    decode_pending(false);
}

// Waits up to timeout_ms (-1: without limit) for the terminal or a signal,
// and takes what came. Returns false when the time ran out.
bool wait_once(int timeout_ms) {
    if (caught_signal) end_by_signal(caught_signal);
    if (resized) take_resize();
    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {signal_pipe[0], POLLIN, 0}};
    int n = poll(fds, signal_pipe[0] >= 0 ? 2 : 1, timeout_ms);
    if (n < 0) {
        if (errno == EINTR) return true;
        end_by_signal(SIGHUP);
    }
    if (n == 0) return false;
    if (fds[1].revents & POLLIN) {
        char drain[64];
        while (read(signal_pipe[0], drain, sizeof drain) > 0) {
        }
    }
    if (caught_signal) end_by_signal(caught_signal);
    if (resized) take_resize();
    if (fds[0].revents & POLLIN) {
        read_terminal();
    } else if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
        end_by_signal(SIGHUP);
    }
    return true;
}

// Waits until there is a key code. An Escape, or the start of a sequence,
// with nothing after it for the Escape delay is decided as it stands.
void wait_for_input() {
    while (decoded.empty()) {
        if (!wait_once(escape_pending ? ESCAPE_DELAY_MS : -1) && escape_pending)
            decode_pending(true);
    }
}

// A byte of the grid as plain text for the terminal: its glyph, or its
// ASCII stand-in where UTF-8 cannot be shown.
void append_shown(std::string& out, unsigned char c) {
    if (utf8)
        append_glyph_utf8(out, c);
    else
        out += cp437_ascii(c);
}

// The final grid as plain text, so that it stays after the alternate
// screen is gone.
void print_final_grid() {
    std::string rows[SCREEN_ROWS];
    int last = -1;
    for (int r = 0; r < SCREEN_ROWS; ++r) {
        int end = SCREEN_COLS;
        auto blank = [&](int c) {
            uint8_t a = console.attr[r][c];
            unsigned char ch = console.ch[r][c];
            return ch == ' ' || ch == 0 || ch == 0xFF || (a & 0x0F) == ((a >> 4) & 0x0F);
        };
        while (end > 0 && blank(end - 1)) --end;
        for (int c = 0; c < end; ++c) {
            append_shown(rows[r], blank(c) ? ' ' : console.ch[r][c]);
        }
        if (end > 0) last = r;
    }
    std::string text;
    for (int r = 0; r <= last; ++r) text += rows[r] + "\n";
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

int terminal_read_key() {
    while (decoded.empty()) {
        show_grid();
        wait_for_input();
    }
    int code = decoded.front();
    decoded.pop_front();
    return code;
}

void terminal_show_now() {
    if (active && !finished) show_grid();
}

// Undecided bytes (an Escape so far) count as a key: reading it waits at
// most the Escape delay.
bool terminal_key_waiting() {
    while (decoded.empty() && !escape_pending && wait_once(0)) {
    }
    return !decoded.empty() || escape_pending;
}

// The final screen stays in the terminal with the message in it; standard
// error gets the message only when it goes somewhere else (a log).
void terminal_finish(const std::string& message) {
    if (active && !finished) {
        finished = 1;
        endwin();
        write_out(PASTE_MARKERS_OFF);
        write_out(KEYPAD_NUMERIC);
        if (clear_after_end != nullptr) {
            putp(clear_after_end);
            std::fflush(stdout);
        }
        print_final_grid();
    }
    if (!message.empty() && !error_is_the_terminal()) {
        // The message may hold a name read from a file: its bytes go out as
        // their glyphs, as on the screen, never as controls.
        std::string shown;
        for (char byte : message) {
            unsigned char c = static_cast<unsigned char>(byte);
            if (c == '\n')
                shown += '\n';
            else
                append_shown(shown, c);
        }
        std::fputs(shown.c_str(), stderr);
        std::fflush(stderr);
    }
}

void finish_at_exit() {
    terminal_finish(std::string());
}

// What terminfo says about the keys: the Backspace byte and the sequences
// of the keys the console knows.
void learn_terminal_keys() {
    std::vector<NamedSequence> named;
    for (int i = 0; i < TERMINFO_KEY_COUNT; ++i) {
        const TerminfoKey& k = TERMINFO_KEYS[i];
        const char* text = terminfo_string(k.name);
        if (text == nullptr || text[0] == '\0') continue;
        named.push_back({text, k.code, k.extended});
    }
    const char* kbs = terminfo_string("kbs");
    int backspace = 127;
    if (kbs != nullptr && kbs[0] != '\0' && kbs[1] == '\0')
        backspace = static_cast<unsigned char>(kbs[0]);
    // The tty's erase character is what the user's Backspace key sends
    // there (DEL under vt220, whose description names ^H).
    int erase = have_shell_modes ? shell_modes.c_cc[VERASE] : -1;
    set_terminal_keys(backspace, utf8, named, erase);
}

const ConsoleBackend TERMINAL_BACKEND = {terminal_read_key, terminal_key_waiting, terminal_show_now,
                                         terminal_finish};

}  // namespace

bool console_start_terminal() {
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
        std::fputs("talveno: standard input and output must be a terminal\n", stderr);
        return false;
    }
    std::setlocale(LC_ALL, "");
    utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    install_signal_handlers();
    have_shell_modes = tcgetattr(STDIN_FILENO, &shell_modes) == 0;
    const char* term = std::getenv("TERM");
    if (!newterm(nullptr, stdout, stdin)) {
        std::fprintf(stderr, "talveno: cannot use the terminal type \"%s\"\n", term ? term : "");
        return false;
    }
    // A terminal that cannot place its cursor (TERM=dumb) would show
    // nothing at all while the program waits for keys.
    if (terminfo_string("cup") == nullptr) {
        endwin();
        std::fprintf(stderr, "talveno: the terminal type \"%s\" cannot place the cursor\n",
                     term ? term : "");
        return false;
    }
    const char* smcup = terminfo_string("smcup");
    if (smcup == nullptr || *smcup == '\0') clear_after_end = terminfo_string("clear");
    // Curses sets the terminal's modes; the keys are read past it
    // (read_terminal), so none of its own key-reading settings apply.
    raw();
    noecho();
    nonl();
    keypad(stdscr, TRUE);
    meta(stdscr, TRUE);
    // NO_COLOR, whatever its value: the screens as on a terminal without
    // colours.
    if (std::getenv("NO_COLOR") == nullptr && has_colors() && start_color() == OK) colours = true;
    learn_terminal_keys();
    install_crash_handlers();
    active = 1;
    console_backend = &TERMINAL_BACKEND;
    std::atexit(finish_at_exit);

    too_small = LINES < SCREEN_ROWS || COLS < SCREEN_COLS;
    if (too_small)
        show_too_small();
    else
        show_grid();
    input_modes_on();
    return true;
}
