// The clock the terminal tests give the program: a fixed time stands still,
// so times on the screen and in the files do not depend on how fast the
// machine runs the test.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "support/test_support.h"
#include "tmux_session.h"

namespace {

TEST(TmuxClock, AFixedTimeStandsStillWhileRealTimePasses) {
    TempDir dir;
    // One process reads the clock twice with real time between: the wait
    // runs without the preloaded clock, until the real clock shows a second
    // two later than at its start, so more than a whole second has passed.
    // (Each new process starts a running clock at the given time again, so
    // two date commands would not tell.)
    std::string real_wait = dir.path() + "/real_wait.sh";
    write_file(real_wait,
               "#!/bin/sh\n"
               "start=$(date +%s)\n"
               "while [ \"$(date +%s)\" -lt $((start + 2)) ]; do sleep 0.1; done\n"
               "echo \"real clock moved on\"\n");
    ASSERT_EQ(chmod(real_wait.c_str(), 0700), 0);
    std::string script = dir.path() + "/two_times.sh";
    write_file(script,
               "#!/bin/sh\n"
               "exec perl -MPOSIX -e '"
               "print strftime(\"before %m/%d/%y %H:%M:%S\\n\", localtime);"
               "system(\"env -u LD_PRELOAD ./real_wait.sh\") == 0 or exit 3;"
               "print strftime(\"after %m/%d/%y %H:%M:%S\\n\", localtime);'\n");
    ASSERT_EQ(chmod(script.c_str(), 0700), 0);
    TmuxSession s;
    ASSERT_TRUE(tmux_start(s, script, dir.path(), "1990-06-15 14:30:00"));
    int status = -1;
    ASSERT_TRUE(tmux_wait_exit(s, status)) << tmux_capture(s);
    EXPECT_EQ(status, 0);
    std::string screen = tmux_capture(s);
    EXPECT_NE(screen.find("before 06/15/90 14:30:00\n"), std::string::npos) << screen;
    EXPECT_NE(screen.find("real clock moved on\n"), std::string::npos) << screen;
    EXPECT_NE(screen.find("after 06/15/90 14:30:00\n"), std::string::npos) << screen;
}

}  // namespace
