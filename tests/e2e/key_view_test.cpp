// The console on a real terminal: glyphs, colours, keys, exits, resizing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/test_support.h"
#include "tmux_session.h"

namespace {

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i <= text.size()) {
        size_t j = text.find('\n', i);
        if (j == std::string::npos) j = text.size();
        out.push_back(text.substr(i, j - i));
        i = j + 1;
    }
    return out;
}

// Code points of a UTF-8 line (no validation: tmux gives clean UTF-8).
std::vector<std::string> glyphs(const std::string& line) {
    std::vector<std::string> out;
    for (size_t i = 0; i < line.size();) {
        unsigned char c = static_cast<unsigned char>(line[i]);
        size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        out.push_back(line.substr(i, n));
        i += n;
    }
    return out;
}

std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

class KeyView : public ::testing::Test {
  protected:
    TmuxSession s;
    TempDir dir;
    int count = 0;

    void start(const std::string& locale = "C.UTF-8") {
        ASSERT_TRUE(tmux_start(s, KEY_VIEW_BINARY, dir.path(), "", locale));
        ASSERT_TRUE(tmux_wait_for(s, "key view")) << tmux_capture(s);
    }
    // The log line the next key should produce.
    std::string next(const std::string& shown) { return std::to_string(++count) + ": " + shown; }
};

TEST_F(KeyView, BoxBytesAndEveryByteShowAsTheirGlyphs) {
    start();
    std::vector<std::string> rows = lines_of(tmux_capture(s));
    ASSERT_GE(rows.size(), 23u);
    EXPECT_EQ(rows[0], "╔" + repeat("═", 78) + "╗");
    EXPECT_EQ(glyphs(rows[2]).front(), "╠");
    EXPECT_EQ(glyphs(rows[2]).back(), "╣");
    std::vector<std::string> mid = glyphs(rows[13]);
    ASSERT_EQ(mid.size(), 80u);
    EXPECT_EQ(mid[39], "╦");
    EXPECT_EQ(glyphs(rows[22])[39], "╩");
    EXPECT_EQ(rows[22].substr(0, 3), "╚");
    EXPECT_EQ(glyphs(rows[22]).back(), "╝");

    // Each byte row: 32 glyphs between single bars; a control byte sent
    // as itself would break the row apart.
    // clang-format off
    const char* expected[8] = {
        " ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼",
        " !\"#$%&'()*+,-./0123456789:;<=>?",
        "@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_",
        "`abcdefghijklmnopqrstuvwxyz{|}~⌂",
        "ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒ",
        "áíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐",
        "└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀",
        "αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00a0",
    };
    // clang-format on
    for (size_t r = 0; r < 8; ++r) {
        std::vector<std::string> g = glyphs(rows[14 + r]);
        ASSERT_EQ(g.size(), 80u) << rows[14 + r];
        EXPECT_EQ(g[0], "║");
        EXPECT_EQ(g[2], "│");
        EXPECT_EQ(g[35], "│");
        std::string table;
        for (size_t c = 3; c < 35; ++c) table += g[c];
        EXPECT_EQ(table, expected[r]) << "row " << r;
    }
}

TEST_F(KeyView, HighlightedCellsAreBlackOnLightGreyOrReverseVideo) {
    struct Case {
        const char* term;
        const char* shown;  // the highlighted text and the normal colours after it
    } const cases[] = {
        {"tmux-256color", "\033[30m\033[47mHIGH\033[37m\033[40m"},
        {"vt100", "\033[7mHIGH\033[0m"},  // no colours
    };
    for (const auto& c : cases) {
        TmuxSession t;
        ASSERT_TRUE(tmux_start(t, KEY_VIEW_BINARY, dir.path(), "", "C.UTF-8", c.term));
        ASSERT_TRUE(tmux_wait_for(t, "key view")) << c.term;
        std::string row = lines_of(tmux_capture(t, true))[1];
        EXPECT_NE(row.find(c.shown), std::string::npos) << c.term << ": " << row;
    }
}

struct KeyCase {
    const char* how;  // "k": tmux key name, "h": hex bytes, "t": literal text
    const char* send;
    const char* shown;  // what the key view logs for it
};

TEST_F(KeyView, EveryKeyDecodesToItsCode) {
    // clang-format off
    const KeyCase cases[] = {
        {"k", "Up", "0 48"},       {"k", "Down", "0 50"},    {"k", "Left", "0 4B"},
        {"k", "Right", "0 4D"},    {"k", "Home", "0 47"},    {"k", "End", "0 4F"},
        {"k", "PPage", "0 49"},    {"k", "NPage", "0 51"},   {"k", "IC", "0 52"},
        {"k", "DC", "0 53"},       {"k", "F9", "0 43"},      {"k", "F10", "0 44"},
        {"k", "M-d", "0 20"},      {"k", "M-D", "0 20"},     {"h", "1b 64", "0 20"},
        {"k", "Escape", "27"},     {"k", "Enter", "13"},     {"h", "0d", "13"},
        {"h", "0a", "10"},         {"k", "BSpace", "8"},     {"h", "7f", "8"},
        {"k", "C-h", "127"},       {"h", "08", "127"},       {"k", "C-c", "3"},
        {"k", "C-z", "26"},        {"k", "C-s", "19"},       {"t", "a", "97"},
        {"t", "?", "63"},          {"h", "c3 a9", "130"},    {"h", "e2 95 90", "205"},
        // Keypad in application mode.
        {"h", "1b 4f 70", "48"},   {"h", "1b 4f 71", "49"},  {"h", "1b 4f 72", "50"},
        {"h", "1b 4f 73", "51"},   {"h", "1b 4f 74", "52"},  {"h", "1b 4f 75", "53"},
        {"h", "1b 4f 76", "54"},   {"h", "1b 4f 77", "55"},  {"h", "1b 4f 78", "56"},
        {"h", "1b 4f 79", "57"},   {"h", "1b 4f 6e", "46"},  {"h", "1b 4f 6b", "43"},
        {"h", "1b 4f 6d", "45"},   {"h", "1b 4f 6a", "42"},  {"h", "1b 4f 4d", "13"},
        // The keypad as tmux sends it in the application mode the program
        // asks for (in numeric mode its Enter was a line feed, not Enter).
        {"k", "KP1", "49"},        {"k", "KP*", "42"},       {"k", "KPEnter", "13"},
    };
    // clang-format on
    start();
    // The keypad is in application mode, whatever curses set up.
    EXPECT_EQ(tmux_display(s, "#{keypad_flag}"), "1\n");
    for (const auto& c : cases) {
        std::string how = c.how;
        if (how == "k")
            tmux_send_keys(s, {c.send});
        else if (how == "h")
            tmux_send_hex(s, c.send);
        else
            tmux_send_text(s, c.send);
        std::string want = next(c.shown);
        ASSERT_TRUE(tmux_wait_for(s, "║" + want + " ")) << c.send << " should show " << want << "\n"
                                                        << tmux_capture(s);
    }
}

TEST_F(KeyView, KeysDecodeUnderOtherTerminalEntries) {
    // tmux sends its own sequences; these entries name others for some keys.
    for (const char* term : {"xterm-256color", "linux", "screen"}) {
        TmuxSession t;
        ASSERT_TRUE(tmux_start(t, KEY_VIEW_BINARY, dir.path(), "", "C.UTF-8", term));
        ASSERT_TRUE(tmux_wait_for(t, "key view")) << term;
        int n = 0;
        // clang-format off
        for (auto [key, shown] : {std::pair{"Home", "0 47"}, {"End", "0 4F"}, {"Up", "0 48"},
                                  {"DC", "0 53"}, {"F9", "0 43"}, {"F10", "0 44"}}) {
            // clang-format on
            tmux_send_keys(t, {key});
            std::string want = "║" + std::to_string(++n) + ": " + shown + " ";
            ASSERT_TRUE(tmux_wait_for(t, want)) << term << " " << key << "\n" << tmux_capture(t);
        }
    }
}

// Escape and a letter arriving together are Alt with the letter: one key
// no editor uses. Typed one after the other they are two keys.
TEST_F(KeyView, NulIsDroppedAndEscapeWithALetterAtOnceIsOneKey) {
    start();
    tmux_send_hex(s, "00");
    tmux_send_text(s, "x");
    ASSERT_TRUE(tmux_wait_for(s, "║" + next("120") + " ")) << tmux_capture(s);
    tmux_send_hex(s, "1b 71");  // Escape, q in one write
    ASSERT_TRUE(tmux_wait_for(s, "║" + next("0 FF") + " ")) << tmux_capture(s);
    tmux_send_hex(s, "1b");
    ASSERT_TRUE(tmux_wait_for(s, "║" + next("27") + " ")) << tmux_capture(s);
    tmux_send_text(s, "q");
    ASSERT_TRUE(tmux_wait_for(s, "║" + next("113") + " ")) << tmux_capture(s);
}

TEST_F(KeyView, ANormalEndLeavesTheFinalScreenAndRestoresTheTerminal) {
    start();
    tmux_send_text(s, "Q");
    int status = -1;
    ASSERT_TRUE(tmux_wait_exit(s, status));
    EXPECT_EQ(status, 0);
    // The final grid, printed after the alternate screen is gone, in place.
    std::vector<std::string> rows = lines_of(tmux_capture(s));
    ASSERT_GE(rows.size(), 24u);
    EXPECT_EQ(rows[0], "╔" + repeat("═", 78) + "╗");
    EXPECT_EQ(rows[1].substr(0, 30), "║ key view: Q quits, F fails");
    EXPECT_EQ(rows[23], "bye");
    EXPECT_EQ(tmux_display(s, "#{alternate_on}"), "0\n");
    EXPECT_EQ(tmux_display(s, "#{keypad_flag}"), "0\n");  // numeric again
}

TEST_F(KeyView, AFatalEndShowsTheMessageOnceOnTheFinalScreen) {
    start();
    tmux_send_text(s, "F");
    int status = -1;
    ASSERT_TRUE(tmux_wait_exit(s, status));
    EXPECT_EQ(status, 3);
    std::string screen = tmux_capture(s);
    size_t first = screen.find("A fatal test message 3.");
    ASSERT_NE(first, std::string::npos) << screen;
    // Standard error is this terminal too: it does not repeat the message.
    EXPECT_EQ(screen.find("A fatal test message 3.", first + 1), std::string::npos) << screen;
}

TEST_F(KeyView, ControlBytesInAFatalMessageReachTheTerminalAsGlyphs) {
    start();
    std::string title_before = tmux_display(s, "#{pane_title}");
    tmux_send_text(s, "T");
    int status = -1;
    ASSERT_TRUE(tmux_wait_exit(s, status));
    EXPECT_EQ(status, 4);
    // Escape and bell as their glyphs in the final screen; neither acts on
    // the terminal.
    std::string shown = "A fatal name \u2190]2;OWNED\u2022.";
    std::string screen = tmux_capture(s);
    ASSERT_NE(screen.find(shown), std::string::npos) << screen;
    std::string title = tmux_display(s, "#{pane_title}");
    EXPECT_EQ(title, title_before);
    EXPECT_EQ(title.find("OWNED"), std::string::npos) << title;
}

TEST_F(KeyView, TerminationAndHangupRestoreTheTerminal) {
    for (int sig : {SIGTERM, SIGHUP}) {
        TmuxSession t;
        ASSERT_TRUE(tmux_start(t, KEY_VIEW_BINARY, dir.path()));
        ASSERT_TRUE(tmux_wait_for(t, "key view"));
        int pid = tmux_program_pid(t);
        ASSERT_GT(pid, 0);
        kill(pid, sig);
        int status = -1;
        ASSERT_TRUE(tmux_wait_exit(t, status)) << sig;
        EXPECT_EQ(status, 128 + sig);
        EXPECT_EQ(tmux_display(t, "#{alternate_on}"), "0\n");
        EXPECT_NE(tmux_capture(t).find("key view"), std::string::npos) << sig;
    }
}

TEST_F(KeyView, ASmallTerminalGetsAMessageUntilItIsLargeEnough) {
    start();
    tmux_command(s, {"resize-window", "-t", ":0", "-x", "60", "-y", "20"});
    ASSERT_TRUE(tmux_wait_for(s, "needs a terminal of at least 80x25")) << tmux_capture(s);
    EXPECT_TRUE(tmux_wait_for(s, "60x20")) << tmux_capture(s);
    tmux_send_text(s, "z");  // unseen keys are dropped
    tmux_command(s, {"resize-window", "-t", ":0", "-x", "80", "-y", "25"});
    ASSERT_TRUE(tmux_wait_for(s, "╔═══")) << tmux_capture(s);
    EXPECT_EQ(tmux_capture(s).find("needs a terminal"), std::string::npos);
    tmux_send_text(s, "y");
    ASSERT_TRUE(tmux_wait_for(s, "║" + next("121") + " ")) << tmux_capture(s);
}

TEST_F(KeyView, WithoutUtf8TheBoxUsesLineCharactersAndTextIsAscii) {
    start("C");
    std::vector<std::string> rows = lines_of(tmux_capture(s));
    ASSERT_GE(rows.size(), 23u);
    // tmux keeps line-drawing cells as letters in its alternate character
    // set; with -e it shows the shift into that set.
    std::string styled = lines_of(tmux_capture(s, true))[0];
    EXPECT_NE(styled.find("\016l" + std::string(78, 'q') + "k"), std::string::npos) << styled;
    std::vector<std::string> g = glyphs(rows[18]);  // bytes 80..9F
    ASSERT_EQ(g.size(), 80u) << rows[18];
    std::string table;
    for (size_t c = 3; c < 35; ++c) table += g[c];
    EXPECT_EQ(table, "CueaaaaceeeiiiAAEaAooouuyOUcLYPf");
}

// A terminal type curses cannot use, or one without cursor addressing,
// where nothing of the screen could be seen: a clear line and status 2.
TEST(KeyViewStart, AnUnusableTerminalTypeIsAClearError) {
    struct Case {
        const char* term;
        const char* message;
    } const cases[] = {
        {"dumb", "talveno: the terminal type \"dumb\" cannot place the cursor"},
        {"no-such-terminal", "talveno: cannot use the terminal type \"no-such-terminal\""},
    };
    for (const auto& c : cases) {
        TempDir dir;
        TmuxSession s;
        ASSERT_TRUE(tmux_start(s, KEY_VIEW_BINARY, dir.path(), "", "C.UTF-8", c.term));
        int status = -1;
        ASSERT_TRUE(tmux_wait_exit(s, status)) << c.term << "\n" << tmux_capture(s);
        EXPECT_EQ(status, 2) << c.term;
        EXPECT_EQ(lines_of(tmux_capture(s))[0], c.message) << c.term;
    }
}

TEST(KeyViewStart, StandardInputNotATerminalIsAClearError) {
    int err[2];
    ASSERT_EQ(pipe(err), 0);
    pid_t pid = fork();
    if (pid == 0) {
        int null = open("/dev/null", O_RDONLY);
        dup2(null, 0);
        dup2(err[1], 2);
        close(err[0]);
        execl(KEY_VIEW_BINARY, KEY_VIEW_BINARY, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(err[1]);
    std::string text;
    char buf[512];
    ssize_t n;
    while ((n = read(err[0], buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
    close(err[0]);
    int st = 0;
    waitpid(pid, &st, 0);
    ASSERT_TRUE(WIFEXITED(st));
    EXPECT_EQ(WEXITSTATUS(st), 2);
    EXPECT_EQ(text, "talveno: standard input and output must be a terminal\n");
}

}  // namespace
