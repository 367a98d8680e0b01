// Typing a check as the help page says, under every terminal type of the
// key tests: the amount on the keypad, its Enter; then a comment corrected
// with the Backspace key; and Alt with a letter, which opens no menu.
#include <gtest/gtest.h>

#include <string>

#include "pane.h"
#include "support/scenario.h"
#include "support/test_support.h"
#include "tmux_session.h"

TEST(KeypadE2E, ACheckTypedOnTheKeypadIsStoredUnderEveryTerminalType) {
    for (const char* term : {"xterm", "xterm-256color", "screen-256color", "tmux-256color", "linux",
                             "vt220", "vt100", "rxvt-unicode"}) {
        SCOPED_TRACE(term);
        TempDir dir;
        write_file("checking.act",
                   account_file_text({{'O', 0, '+', 500, 0}, {' ', 101, '+', 0, 0}}, true));
        TmuxSession s;
        ASSERT_TRUE(
            tmux_start(s, TALVENO_BINARY, dir.path(), "1990-06-16 09:05:07", "C.UTF-8", term));
        ASSERT_TRUE(tmux_wait_for(s, "any other key to continue")) << tmux_capture(s);
        ASSERT_TRUE(press(s, "Space"));
        for (const char* key : {"KP1", "KP2", "KP.", "KP5", "KP0"}) ASSERT_TRUE(press(s, key));
        ASSERT_TRUE(shows(s, 7, 26, "     12.50+")) << tmux_capture(s);
        ASSERT_TRUE(press(s, "KPEnter"));
        ASSERT_TRUE(shows(s, 7, 26, "     12.50-")) << tmux_capture(s);
        ASSERT_TRUE(shows(s, 8, 6, "0102")) << tmux_capture(s);  // on to the next row

        // Alt-q: one key no editor uses, not the menu and then Quit.
        ASSERT_TRUE(press(s, "M-q"));
        EXPECT_TRUE(shows(s, 25, 1, std::string(79, ' '))) << tmux_capture(s);

        // The comment of the check, its last letter taken back by Backspace.
        ASSERT_TRUE(press(s, "Up"));
        ASSERT_TRUE(press(s, "F9"));
        ASSERT_TRUE(press(s, "Right"));
        type(s, "Rentx");
        ASSERT_TRUE(press(s, "BSpace"));
        ASSERT_TRUE(press(s, "Enter"));
        ASSERT_TRUE(shows(s, 7, 61, "Rent ")) << tmux_capture(s);

        ASSERT_NO_FATAL_FAILURE(quit_through_menu(s, "y"));
        std::string file = read_file("checking.act");
        EXPECT_NE(file.find("\" \"101  \"-\"12.50  \"+\"487.50  \"+\"500.0  \"Rent    "),
                  std::string::npos)
            << file;
    }
}
