// The terminal given back after a crash, the screen without colours when
// NO_COLOR is set, and where a fatal message goes: the key view in a real
// terminal, started through a small shell script that sets the scene.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <string>

#include "support/test_support.h"
#include "tmux_session.h"

namespace {

// A script in dir that runs the key view with the given prefix (variables,
// redirections) and keeps the terminal modes from before and after.
std::string script(const TempDir& dir, const std::string& around) {
    std::string path = dir.path() + "/run.sh";
    write_file(path, "#!/bin/sh\nstty -g >stty.before\n" + around +
                         " " KEY_VIEW_BINARY "\nstatus=$?\nstty -g >stty.after\nexit $status\n");
    chmod(path.c_str(), 0755);
    return path;
}

TEST(TerminalRestore, CrashSignalsGiveTheTerminalBackAndStillEndTheProgram) {
    for (int sig : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE}) {
        TempDir dir;
        TmuxSession s;
        ASSERT_TRUE(tmux_start(s, script(dir, "ulimit -c 0;"), dir.path()));
        ASSERT_TRUE(tmux_wait_for(s, "key view")) << tmux_capture(s);
        ASSERT_EQ(tmux_display(s, "#{alternate_on}"), "1\n");
        int pid = tmux_program_pid(s);
        ASSERT_GT(pid, 0);
        kill(pid, sig);
        int status = -1;
        ASSERT_TRUE(tmux_wait_exit(s, status)) << sig;
        EXPECT_EQ(status, 128 + sig) << "the signal ends the program as it would have";
        EXPECT_EQ(tmux_display(s, "#{alternate_on}"), "0\n") << sig;
        EXPECT_EQ(tmux_display(s, "#{keypad_cursor_flag}"), "0\n") << sig;
        EXPECT_EQ(tmux_display(s, "#{keypad_flag}"), "0\n") << sig;
        EXPECT_EQ(tmux_display(s, "#{cursor_flag}"), "1\n") << sig;
        EXPECT_EQ(read_file(dir.path() + "/stty.after"), read_file(dir.path() + "/stty.before"))
            << sig;
    }
}

TEST(TerminalRestore, NoColorGivesReverseVideoForTheHighlightWhateverItsValue) {
    for (const char* value : {"1", ""}) {
        TempDir dir;
        TmuxSession s;
        std::string prefix = std::string("NO_COLOR='") + value + "'";
        ASSERT_TRUE(tmux_start(s, script(dir, prefix), dir.path()));
        ASSERT_TRUE(tmux_wait_for(s, "key view")) << tmux_capture(s);
        std::string styled = tmux_capture(s, true);
        EXPECT_NE(styled.find("\033[7mHIGH\033[0m"), std::string::npos) << styled;
        EXPECT_EQ(styled.find("\033[30m"), std::string::npos) << styled;
        EXPECT_EQ(styled.find("\033[47m"), std::string::npos) << styled;
    }
}

TEST(TerminalRestore, AFatalMessageGoesToStandardErrorWhenThatIsNotTheTerminal) {
    TempDir dir;
    TmuxSession s;
    ASSERT_TRUE(tmux_start(s, script(dir, "exec 2>errors;"), dir.path()));
    ASSERT_TRUE(tmux_wait_for(s, "key view")) << tmux_capture(s);
    tmux_send_text(s, "T");
    int status = -1;
    ASSERT_TRUE(tmux_wait_exit(s, status));
    EXPECT_EQ(status, 4);
    std::string shown = "A fatal name \u2190]2;OWNED\u2022.";
    std::string screen = tmux_capture(s);
    size_t first = screen.find(shown);
    ASSERT_NE(first, std::string::npos) << screen;
    EXPECT_EQ(screen.find(shown, first + 1), std::string::npos) << screen;
    // The log gets it too, its control bytes as glyphs.
    EXPECT_EQ(read_file(dir.path() + "/errors"), shown + "\n");
}

}  // namespace
