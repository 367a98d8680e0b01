// What each terminal type sends, decoded in a real terminal: one table per
// TERM of the bytes its keys send (and tmux key names for tmux itself), and
// one table of what every terminal may send besides keys. The key view logs
// each code it reads; after every case a '.' shows that nothing else came.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_support.h"
#include "tmux_session.h"

namespace {

struct Sent {
    const char* how;  // "h": hex bytes in one write, "k": a tmux key name
    const char* send;
    std::vector<const char*> shown;  // the key view's log lines, in order; none: no key
};

struct TermTable {
    const char* term;
    std::vector<Sent> cases;
};

// U: a key the register has no use for.
const char* const U = "0 FF";

// clang-format off
const TermTable TABLES[] = {
    {"xterm",
     {{"h", "1b 4f 41", {"0 48"}},           {"h", "1b 4f 48", {"0 47"}},
      {"h", "1b 4f 46", {"0 4F"}},           {"h", "1b 5b 33 7e", {"0 53"}},
      {"h", "1b 5b 32 30 7e", {"0 43"}},     {"h", "1b 5b 32 31 7e", {"0 44"}},
      {"h", "7f", {"8"}},                    {"h", "08", {"127"}},
      {"h", "0d", {"13"}},                   {"h", "0a", {"10"}},
      {"h", "1b 4f 4d", {"13"}},             {"h", "1b 5b 31 3b 35 44", {U}},
      {"h", "1b 5b 31 3b 32 42", {U}},       {"h", "1b 5b 31 3b 35 48", {U}},
      {"h", "1b 4f 50", {U}},                {"h", "1b 5b 32 34 7e", {U}}}},
    {"xterm-256color",
     {{"h", "1b 4f 42", {"0 50"}},           {"h", "1b 5b 35 7e", {"0 49"}},
      {"h", "1b 5b 36 7e", {"0 51"}},        {"h", "1b 5b 32 7e", {"0 52"}},
      {"h", "7f", {"8"}},                    {"h", "08", {"127"}},
      // Ctrl-Left once typed 0, Ctrl-Right was Enter, Alt-Right '*',
      // Ctrl-PgDn '5' and Ctrl-Ins F10.
      {"h", "1b 5b 31 3b 35 44", {U}},       {"h", "1b 5b 31 3b 35 43", {U}},
      {"h", "1b 5b 31 3b 33 43", {U}},       {"h", "1b 5b 36 3b 35 7e", {U}},
      {"h", "1b 5b 32 3b 35 7e", {U}},       {"h", "1b 5b 33 3b 32 7e", {U}},
      {"h", "1b 4f 51", {U}},                {"h", "1b 5b 31 35 7e", {U}},
      {"h", "1b 5b 32 33 7e", {U}},          {"h", "1b 5b 32 35 7e", {U}},
      {"h", "1b 5b 33 34 7e", {U}},          {"h", "1b 5b 45", {U}}}},
    {"screen-256color",
     {{"h", "1b 5b 31 7e", {"0 47"}},        {"h", "1b 5b 34 7e", {"0 4F"}},
      {"h", "1b 4f 44", {"0 4B"}},           {"h", "1b 5b 33 7e", {"0 53"}},
      {"h", "7f", {"8"}},                    {"h", "08", {"127"}},
      {"h", "1b 5b 31 3b 35 44", {U}},       {"h", "1b 5b 31 3b 35 46", {U}},
      {"h", "1b 4f 52", {U}},                {"h", "1b 5b 31 38 7e", {U}}}},
    {"tmux-256color",
     {{"k", "Home", {"0 47"}},               {"k", "End", {"0 4F"}},
      {"k", "PPage", {"0 49"}},              {"k", "F10", {"0 44"}},
      {"k", "BSpace", {"8"}},                {"k", "C-h", {"127"}},
      {"k", "C-j", {"10"}},                  {"k", "Enter", {"13"}},
      // Ctrl-Home once was Del.
      {"k", "C-Home", {U}},                  {"k", "C-End", {U}},
      {"k", "C-Left", {U}},                  {"k", "C-Right", {U}},
      {"k", "M-Right", {U}},                 {"k", "S-Up", {U}},
      {"k", "C-NPage", {U}},                 {"k", "C-IC", {U}},
      {"k", "S-DC", {U}},                    {"k", "M-Home", {U}},
      {"k", "F1", {U}},                      {"k", "F4", {U}},
      {"k", "F5", {U}},                      {"k", "F8", {U}},
      {"k", "F11", {U}},                     {"k", "F12", {U}},
      {"k", "BTab", {U}},                    {"k", "C-F9", {U}}}},
    {"linux",
     {{"h", "1b 5b 41", {"0 48"}},           {"h", "1b 5b 31 7e", {"0 47"}},
      {"h", "1b 5b 34 7e", {"0 4F"}},        {"h", "1b 5b 32 30 7e", {"0 43"}},
      {"h", "7f", {"8"}},                    {"h", "08", {"127"}},
      {"h", "1b 5b 5b 41", {U}},             {"h", "1b 5b 5b 45", {U}},
      {"h", "1b 5b 47", {U}},                {"h", "1b 5b 32 33 7e", {U}}}},
    {"vt220",
     // kbs names ^H here; DEL, the tty's erase character, is Backspace too.
     {{"h", "08", {"8"}},                    {"h", "7f", {"8"}},
      {"h", "1b 5b 41", {"0 48"}},           {"h", "1b 5b 31 7e", {"0 47"}},
      {"h", "1b 5b 34 7e", {"0 4F"}},        {"h", "1b 5b 33 7e", {"0 53"}},
      {"h", "1b 5b 32 31 7e", {"0 44"}},     {"h", "1b 4f 50", {U}},
      {"h", "1b 5b 31 37 7e", {U}},          {"h", "1b 5b 32 39 7e", {U}}}},
    {"vt100",
     // The keypad's 7 and 8 are the bytes the entry names for F9 and F10.
     {{"k", "KP7", {"55"}},                  {"k", "KP8", {"56"}},
      {"h", "1b 4f 77", {"55"}},             {"h", "1b 4f 78", {"56"}},
      {"h", "1b 4f 41", {"0 48"}},           {"h", "7f", {"8"}}}},
    {"rxvt-unicode",
     {{"h", "1b 5b 37 7e", {"0 47"}},        {"h", "1b 5b 38 7e", {"0 4F"}},
      {"h", "1b 5b 41", {"0 48"}},           {"h", "1b 4f 4d", {"13"}},
      {"h", "7f", {"8"}},                    {"h", "08", {"127"}},
      {"h", "1b 5b 61", {U}},                {"h", "1b 4f 61", {U}},
      {"h", "1b 5b 37 5e", {U}},             {"h", "1b 5b 38 24", {U}},
      {"h", "1b 5b 32 24", {U}},             {"h", "1b 5b 33 40", {U}},
      {"h", "1b 1b 5b 41", {U}},             {"h", "1b 1b 5b 37 7e", {U}},
      {"h", "1b 5b 31 31 7e", {U}},          {"h", "1b 5b 32 33 24", {U}}}},
};

// Sent under every terminal type: what is no key, pasted text, the Escape.
const std::vector<Sent> EVERY_TERMINAL = {
    {"h", "1b 5b 4d 20 21 21", {}},                      // X10 mouse press
    {"h", "1b 5b 3c 30 3b 31 30 3b 35 4d", {}},          // SGR mouse press
    {"h", "1b 5b 3c 33 35 3b 31 3b 31 6d", {}},          // SGR mouse release
    {"h", "1b 5b 49", {}},                               // focus in
    {"h", "1b 5b 4f", {}},                               // focus out
    {"h", "1b 5b 3f 32 30 30 34 3b 32 24 79", {}},       // mode report
    {"h", "1b 5b 31 32 3b 34 30 52", {}},                // cursor position report
    {"h", "1b 5b 30 6e", {}},                            // status report
    {"h", "1b 5b 32 30 30 7e 31 0d 09 0a 32 1b 5b 32 30 31 7e", {"49", "13", "50"}},  // paste
    {"h", "1b 5b 33 33 7e", {U}},                        // F19
    {"h", "1b 64", {"0 20"}},                            // Alt-D
    {"h", "1b", {"27"}},                                 // Escape alone
    {"h", "1b 71", {U}},                                 // Escape, q at once: Alt-q
};

// The keys a person types with under every terminal type: the keypad
// (its Enter is Enter, in the application mode the program sets), the
// Backspace key as the tty's erase character, and Alt with a letter as one
// key, never Escape and then the letter.
const std::vector<Sent> TYPING_KEYS = {
    {"k", "KPEnter", {"13"}},  {"k", "KP0", {"48"}},      {"k", "KP5", {"53"}},
    {"k", "KP9", {"57"}},      {"k", "KP.", {"46"}},      {"k", "KP+", {"43"}},
    {"k", "KP-", {"45"}},      {"k", "KP*", {"42"}},      {"k", "BSpace", {"8"}},
    {"k", "Enter", {"13"}},    {"k", "C-j", {"10"}},      {"k", "M-q", {U}},
    {"k", "M-Q", {U}},         {"k", "M-4", {U}},         {"k", "M-d", {"0 20"}},
};
// clang-format on

// Waits for the key view's next log lines, lines and then the '.' (46) sent
// after them: their numbers show that no other key came between.
void expect_logged(TmuxSession& s, int& count, std::vector<const char*> lines,
                   const std::string& what, bool then_dot = true) {
    if (then_dot) lines.push_back("46");
    for (const char* line : lines) {
        std::string text = "\u2551" + std::to_string(++count) + ": " + line + " ";
        ASSERT_TRUE(tmux_wait_for(s, text)) << what << " should log " << text << "\n"
                                            << tmux_capture(s);
    }
}

// Sends each case and waits for exactly the lines it should log, then sends
// '.' (only then: an Escape with a character at once after it is one key).
void run_cases(TmuxSession& s, const char* term, const std::vector<Sent>& cases, int& count) {
    for (const Sent& c : cases) {
        if (std::string(c.how) == "k")
            tmux_send_keys(s, {c.send});
        else
            tmux_send_hex(s, c.send);
        std::string what = std::string(term) + ": " + c.send;
        ASSERT_NO_FATAL_FAILURE(expect_logged(s, count, c.shown, what, false));
        tmux_send_text(s, ".");
        ASSERT_NO_FATAL_FAILURE(expect_logged(s, count, {}, what));
    }
}

TEST(TerminalKeys, EachTerminalTypesKeysDecodeToTheirCodesAndNothingElse) {
    for (const TermTable& table : TABLES) {
        TempDir dir;
        TmuxSession s;
        ASSERT_TRUE(tmux_start(s, KEY_VIEW_BINARY, dir.path(), "", "C.UTF-8", table.term));
        ASSERT_TRUE(tmux_wait_for(s, "key view")) << table.term << "\n" << tmux_capture(s);
        int count = 0;
        run_cases(s, table.term, table.cases, count);
        run_cases(s, table.term, EVERY_TERMINAL, count);
        run_cases(s, table.term, TYPING_KEYS, count);
    }
}

TEST(TerminalKeys, TextPastedThroughTheTerminalTypesOnlyItsCharactersAndEnter) {
    TempDir dir;
    TmuxSession s;
    ASSERT_TRUE(tmux_start(s, KEY_VIEW_BINARY, dir.path()));
    ASSERT_TRUE(tmux_wait_for(s, "key view")) << tmux_capture(s);
    // tmux brackets the paste when the program asked for it, and sends the
    // line end as CR.
    tmux_command(s, {"set-buffer", "-b", "pasted", "1\t2\n3\x1bq"});
    tmux_command(s, {"paste-buffer", "-p", "-d", "-b", "pasted", "-t", ":0.0"});
    tmux_send_text(s, ".");
    int count = 0;
    expect_logged(s, count, {"49", "50", "13", "51", "113"}, "the paste");
}

}  // namespace
