// The working register in a real terminal: typing entries, marking and
// correcting rows, then quitting through the Escape menu and saving.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "pane.h"
#include "support/scenario.h"
#include "support/test_support.h"
#include "tmux_session.h"

TEST(WorkingRegisterE2E, EntriesMarksAndACorrectionReachTheFile) {
    TempDir dir;
    write_file("checking.act",
               account_file_text({{'O', 0, '+', 500, 0}, {' ', 101, '+', 0, 0}}, true));
    TmuxSession s;
    ASSERT_TRUE(tmux_start(s, TALVENO_BINARY, dir.path(), "1990-06-16 09:05:07"));
    ASSERT_TRUE(tmux_wait_for(s, "any other key to continue"));
    tmux_send_keys(s, {"Space"});
    ASSERT_TRUE(shows(s, 2, 75, " OFF"));

    // Two checks and a deposit on the new-entry row.
    type(s, "125.50");
    ASSERT_TRUE(shows(s, 7, 26, "    125.50+"));
    tmux_send_keys(s, {"Enter"});
    ASSERT_TRUE(shows(s, 8, 6, "0102"));
    type(s, "25.05");
    tmux_send_keys(s, {"Enter"});
    ASSERT_TRUE(shows(s, 9, 6, "0103"));
    type(s, "1000+");
    ASSERT_TRUE(shows(s, 4, 28, "   1000.00+"));
    EXPECT_TRUE(shows(s, 4, 48, "   1349.45+"));
    EXPECT_TRUE(shows(s, 9, 6, "    "));   // the deposit gave up its number
    EXPECT_TRUE(shows(s, 10, 6, "0103"));  // to the new new-entry row

    // Up to the first check, mark it, and on down: the balances below follow.
    tmux_send_keys(s, {"Up"});
    ASSERT_TRUE(shows(s, 2, 75, "  ON"));
    tmux_send_keys(s, {"Up"});
    tmux_send_keys(s, {"Up"});
    tmux_send_keys(s, {"Space"});
    ASSERT_TRUE(shows(s, 7, 17, "X"));
    tmux_send_keys(s, {"Down"});
    EXPECT_TRUE(shows(s, 10, 66, "    374.50+"));
    EXPECT_TRUE(shows(s, 4, 68, "    374.50+"));

    // Correct the second check to 20.00 (confirmation is on here).
    tmux_send_keys(s, {"C-h"});  // what terminals send for Ctrl-Backspace
    type(s, "20");
    tmux_send_keys(s, {"Enter"});
    ASSERT_TRUE(tmux_wait_for(s, "Are You Sure (y/n)?"));
    type(s, "y");
    EXPECT_TRUE(shows(s, 8, 26, "     20.00-"));
    EXPECT_TRUE(shows(s, 10, 46, "   1354.50+"));
    EXPECT_TRUE(shows(s, 25, 1, std::string(79, ' ')));

    // Quit through the Escape menu and save.
    ASSERT_NO_FATAL_FAILURE(quit_through_menu(s, "y"));

    std::string file = read_file("checking.act");
    EXPECT_NE(file.find("   4   06/16/90   09:05:07\r\n"), std::string::npos) << file;
    EXPECT_NE(file.find("\"O\"101  \"-\"125.50  \"+\"374.50  \"+\"374.50  "), std::string::npos)
        << file;
    EXPECT_NE(file.find("\" \"102  \"-\"20.0  \"+\"354.50  \"+\"374.50  "), std::string::npos)
        << file;
    EXPECT_NE(file.find("\" \"0  \"+\"1000.0  \"+\"1354.50  \"+\"374.50  "), std::string::npos)
        << file;
}

// The title box's "Please wait..." is on the terminal while the account
// loads, not only in the grid. The load is slowed from outside: strace holds
// each open of "checking.act" for three seconds.
TEST(WorkingRegisterE2E, PleaseWaitIsShownWhileTheAccountLoads) {
    if (std::system("strace -qq -o /dev/null true >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "strace cannot run here";
    TempDir dir;
    write_file("checking.act",
               account_file_text({{' ', 0, '+', 500, 0}, {' ', 101, '+', 0, 0}}, true));
    std::string wrapper = dir.path() + "/slow_load.sh";
    write_file(wrapper, std::string("#!/bin/sh\n"
                                    "exec strace -qq -o /dev/null -P checking.act -e trace=openat "
                                    "-e inject=openat:delay_enter=3000000 '") +
                            TALVENO_BINARY + "' 2>/dev/null\n");
    ASSERT_EQ(chmod(wrapper.c_str(), 0700), 0);
    TmuxSession s;
    ASSERT_TRUE(tmux_start(s, wrapper, dir.path()));
    ASSERT_TRUE(tmux_wait_for(s, "any other key to continue"));
    tmux_send_keys(s, {"Space"});
    ASSERT_TRUE(tmux_wait_for(s, "Please wait...", 2500)) << tmux_capture(s);
    EXPECT_EQ(tmux_capture(s).find("TALVENO: Press ? for help"), std::string::npos)
        << "the load was not slowed; the test saw nothing";
    // Then the register comes, and the notice is gone with the title box.
    ASSERT_TRUE(tmux_wait_for(s, "TALVENO: Press ? for help", 8000)) << tmux_capture(s);
    EXPECT_TRUE(shows(s, 2, 75, " OFF"));
    EXPECT_TRUE(tmux_wait_gone(s, "Please wait...")) << tmux_capture(s);
}
