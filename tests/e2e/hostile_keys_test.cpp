// Keys the register does not use, unknown sequences, mouse reports and line
// feed typed into the amount editor, the comment editor and the Escape menu
// in a real terminal: none of them types, completes, marks, chooses or
// answers anything, and the register and its file stay as they were. Backspace is
// the byte the terminal's entry names for it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pane.h"
#include "support/scenario.h"
#include "support/test_support.h"
#include "tmux_session.h"

namespace {

constexpr int NEW_ROW_LINE = 8;  // the new-entry row of the account below
constexpr int FIELD_COL = 26;    // the amount field, 11 cells

// What a terminal may send that is no character, in hex, and whether it is
// a key (which ends the amount edit without storing) or nothing at all.
struct Hostile {
    const char* what;
    const char* hex;
    bool is_key;
};

const Hostile HOSTILE[] = {
    {"Ctrl-Left", "1b 5b 31 3b 35 44", true},
    {"Ctrl-Right", "1b 5b 31 3b 35 43", true},
    {"Alt-Right", "1b 5b 31 3b 33 43", true},
    {"Ctrl-PgDn", "1b 5b 36 3b 35 7e", true},
    {"Ctrl-Ins", "1b 5b 32 3b 35 7e", true},
    {"Ctrl-Home", "1b 5b 31 3b 35 48", true},
    {"Shift-Del", "1b 5b 33 3b 32 7e", true},
    {"Ctrl-Up (rxvt)", "1b 4f 61", true},
    {"Shift-Ins (rxvt)", "1b 5b 32 24", true},
    {"Alt-Up (rxvt)", "1b 1b 5b 41", true},
    {"F1", "1b 4f 50", true},
    {"F5", "1b 5b 31 35 7e", true},
    {"F12", "1b 5b 32 34 7e", true},
    {"F19", "1b 5b 33 33 7e", true},
    {"keypad 5", "1b 5b 45", true},
    {"an unknown key", "1b 5b 39 39 7e", true},
    {"X10 mouse press at a space", "1b 5b 4d 20 21 21", false},
    {"SGR mouse press", "1b 5b 3c 30 3b 31 30 3b 35 4d", false},
    {"SGR mouse release", "1b 5b 3c 30 3b 31 30 3b 35 6d", false},
    {"focus in", "1b 5b 49", false},
    {"mode report ending in y", "1b 5b 3f 32 30 30 34 3b 31 24 79", false},
    {"cursor position report", "1b 5b 32 35 3b 38 30 52", false},
    {"status report", "1b 5b 30 6e", false},
    {"line feed (Ctrl-J)", "0a", false},
};

std::string burst() {
    std::string all;
    for (const Hostile& h : HOSTILE) all += std::string(all.empty() ? "" : " ") + h.hex;
    return all;
}

// Rows 1 to 24 of the pane: the register without the prompt line.
std::vector<std::string> register_rows(TmuxSession& s) {
    std::vector<std::string> rows = pane(s);
    rows.resize(24);
    return rows;
}

const std::string ACCOUNT = account_file_text(
    {{'O', 0, '+', 500, 0}, {' ', 101, '-', 25, 50, "Pay"}, {' ', 102, '+', 0, 0}}, true);

// Starts the program on ACCOUNT in dir under the terminal type term and
// waits in the amount field of the new-entry row.
::testing::AssertionResult start_on_the_new_row(TmuxSession& s, const TempDir& dir,
                                                const std::string& term) {
    write_file(dir.path() + "/checking.act", ACCOUNT);
    if (!tmux_start(s, TALVENO_BINARY, dir.path(), "1990-06-16 09:05:07", "C.UTF-8", term))
        return ::testing::AssertionFailure() << "tmux did not start under " << term;
    if (!tmux_wait_for(s, "any other key to continue"))
        return ::testing::AssertionFailure() << "no title under " << term << "\n"
                                             << tmux_capture(s);
    ::testing::AssertionResult pressed = press(s, "Space");
    if (!pressed) return pressed;
    return cursor_at(s, NEW_ROW_LINE, 32);
}

// Under the terminal types the acceptance run used: xterm-256color gave
// Ctrl-Left as a typed 0, tmux-256color Ctrl-Home as Del.
class HostileKeysE2E : public ::testing::TestWithParam<const char*> {};

TEST_P(HostileKeysE2E, TheEditorsAndTheMenuTakeNothingFromThemAndTheFileStaysAsItWas) {
    TempDir dir;
    TmuxSession s;
    ASSERT_TRUE(start_on_the_new_row(s, dir, GetParam()));
    const std::vector<std::string> before = register_rows(s);
    const std::string empty_field = at(s, NEW_ROW_LINE, FIELD_COL, 11);
    const std::string typed = "     12" + empty_field.substr(7);

    // The amount editor: a key ends the edit and the typed digits are gone;
    // what is no key leaves them. Nothing is ever typed or completed.
    for (const Hostile& h : HOSTILE) {
        type(s, "12");
        ASSERT_TRUE(shows(s, NEW_ROW_LINE, FIELD_COL, typed)) << h.what;
        ASSERT_TRUE(press_bytes(s, h.hex)) << h.what;
        EXPECT_TRUE(shows(s, NEW_ROW_LINE, FIELD_COL, h.is_key ? empty_field : typed)) << h.what;
        ASSERT_TRUE(press(s, "C-h")) << h.what;  // Ctrl-Backspace clears what is left
        EXPECT_EQ(register_rows(s), before) << h.what;
    }
    type(s, "12");
    ASSERT_TRUE(press_bytes(s, burst()));
    EXPECT_TRUE(shows(s, NEW_ROW_LINE, FIELD_COL, empty_field));
    EXPECT_EQ(register_rows(s), before);

    // The comment editor of the check: all of it at once, then Enter.
    ASSERT_TRUE(press(s, "Up"));
    ASSERT_TRUE(cursor_at(s, NEW_ROW_LINE - 1, 32));
    const std::vector<std::string> on_check = register_rows(s);
    ASSERT_TRUE(press(s, "Right"));
    ASSERT_TRUE(shows(s, 25, 24, "Press Alt-D to enter today's date."));
    ASSERT_TRUE(press_bytes(s, burst()));
    EXPECT_TRUE(shows(s, 25, 24, "Press Alt-D to enter today's date."));
    EXPECT_TRUE(shows(s, NEW_ROW_LINE - 1, 61, "Pay                "));
    ASSERT_TRUE(press(s, "Enter"));
    ASSERT_TRUE(tmux_wait_gone(s, "Press Alt-D"));
    EXPECT_EQ(register_rows(s), on_check);

    // The Escape menu stays open and chooses nothing.
    ASSERT_TRUE(press(s, "Escape"));
    ASSERT_TRUE(shows(s, 25, 1, "Choose:  (1) Change Number"));
    ASSERT_TRUE(press_bytes(s, burst()));
    EXPECT_TRUE(shows(s, 25, 1, "Choose:  (1) Change Number"));
    EXPECT_EQ(register_rows(s), on_check);
    ASSERT_TRUE(press(s, "0"));
    ASSERT_TRUE(tmux_wait_gone(s, "Choose:"));
    EXPECT_EQ(register_rows(s), on_check);

    // Quit: neither question takes an answer from them (a report's 'y'
    // once said yes); without saving, the file is byte for byte what it was.
    open_menu(s);
    type(s, "4");
    for (const char* question :
         {"Are You Sure (y/n)?", "Do you wish to save the current version of the file? (Y/N)"}) {
        ASSERT_TRUE(tmux_wait_for(s, question)) << tmux_capture(s);
        ASSERT_TRUE(press_bytes(s, burst())) << question;
        EXPECT_NE(tmux_capture(s).find(question), std::string::npos) << tmux_capture(s);
        type(s, question[0] == 'A' ? "y" : "n");
    }
    int status = -1;
    ASSERT_TRUE(tmux_wait_exit(s, status)) << tmux_capture(s);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(read_file("checking.act"), ACCOUNT);
}

INSTANTIATE_TEST_SUITE_P(Terminals, HostileKeysE2E,
                         ::testing::Values("tmux-256color", "xterm-256color"),
                         [](const ::testing::TestParamInfo<const char*>& term) {
                             std::string name = term.param;
                             for (char& c : name)
                                 if (c == '-') c = '_';
                             return name;
                         });

// Regression, a fault found by an acceptance run and since fixed: under
// vt220, whose Backspace sends ^H, DEL deleted one digit instead of clearing
// the amount. The byte terminfo names for Backspace deletes one digit, the
// other of ^H and DEL (Ctrl-Backspace) clears the field. And since: the
// tty's erase character (DEL in the pane, what a vt220's Backspace key
// sends) deletes one digit too, under vt220 as well, where it once cleared
// the whole amount.
TEST(BackspaceE2E, IsTheByteTheEntryNamesOrTheTtysEraseAndTheOtherClearsTheAmount) {
    struct Case {
        const char* term;
        std::vector<const char*> backspaces;  // each deletes one digit
        const char* ctrl_backspace;           // clears the field; nullptr: no such byte
    } const cases[] = {
        {"xterm-256color", {"7f"}, "08"},
        {"vt220", {"08", "7f"}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.term);
        TempDir dir;
        TmuxSession s;
        ASSERT_TRUE(start_on_the_new_row(s, dir, c.term));
        const std::vector<std::string> before = register_rows(s);
        const std::string empty_field = at(s, NEW_ROW_LINE, FIELD_COL, 11);
        for (const char* backspace : c.backspaces) {
            SCOPED_TRACE(backspace);
            type(s, "123");
            ASSERT_TRUE(shows(s, NEW_ROW_LINE, FIELD_COL, "    123" + empty_field.substr(7)));
            ASSERT_TRUE(press_bytes(s, backspace));
            EXPECT_TRUE(shows(s, NEW_ROW_LINE, FIELD_COL, "     12" + empty_field.substr(7)));
            for (int k = 0; k < 2; ++k) ASSERT_TRUE(press_bytes(s, backspace));
            EXPECT_TRUE(shows(s, NEW_ROW_LINE, FIELD_COL, empty_field));
        }
        if (c.ctrl_backspace != nullptr) {
            type(s, "123");
            ASSERT_TRUE(press_bytes(s, c.ctrl_backspace));
            EXPECT_TRUE(shows(s, NEW_ROW_LINE, FIELD_COL, empty_field));
        }
        EXPECT_EQ(register_rows(s), before);
    }
}

}  // namespace
