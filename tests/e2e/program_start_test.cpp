// The talveno binary itself in a real terminal: start and the first fatal exit.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "support/test_support.h"
#include "tmux_session.h"

namespace {

TEST(ProgramStart, AnEmptyAccountFileIsReportedAndEndsWithStatus31) {
    TempDir dir;
    write_file("checking.act", "");
    TmuxSession s;
    ASSERT_TRUE(tmux_start(s, TALVENO_BINARY, dir.path(), "1990-06-15 14:30:00"));
    ASSERT_TRUE(tmux_wait_for(s, "Press ? for Help, any other key to continue...")) << tmux_capture(s);
    tmux_send_keys(s, {"Enter"});
    int status = -1;
    ASSERT_TRUE(tmux_wait_exit(s, status)) << tmux_capture(s);
    EXPECT_EQ(status, 31);
    std::string screen = tmux_capture(s);
    EXPECT_NE(screen.find("Spurious file checking.act exists, please delete and start over."),
              std::string::npos)
        << screen;
    EXPECT_EQ(tmux_command(s, {"display-message", "-p", "-t", ":0.0", "#{alternate_on}"}), "0\n");
    EXPECT_EQ(read_file("checking.act"), "");  // nothing written over it
}

TEST(ProgramStart, StandardInputNotATerminalEndsWithStatus2) {
    TempDir dir;
    int status = std::system((std::string(TALVENO_BINARY) + " </dev/null 2>err.txt >out.txt").c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
    EXPECT_EQ(read_file("err.txt"), "talveno: standard input and output must be a terminal\n");
    EXPECT_EQ(read_file("out.txt"), "");
    EXPECT_FALSE(path_exists("checking.act"));
}

}  // namespace
