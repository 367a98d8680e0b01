// The private tmux server of a terminal test leaves nothing behind: its
// socket goes with the session, however the test using it ends.
#include "tmux_session.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/test_support.h"

namespace {

// Starts a session and gives up on it at once, as a test does whose first
// assertion fails; the path of the server's socket.
std::string socket_of_abandoned_session(bool wait_for_program) {
    TempDir dir;
    TmuxSession s;
    if (!tmux_start(s, KEY_VIEW_BINARY, dir.path())) return "";
    std::string path = tmux_display(s, "#{socket_path}");
    while (!path.empty() && path.back() == '\n') path.pop_back();
    if (wait_for_program) tmux_wait_for(s, "key view");
    return path;
}

}  // namespace

TEST(TmuxSession, TheServerSocketIsRemovedWhenTheSessionEnds) {
    for (bool wait_for_program : {true, false}) {
        SCOPED_TRACE(wait_for_program);
        std::string path = socket_of_abandoned_session(wait_for_program);
        ASSERT_FALSE(path.empty()) << "the server did not start";
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(path))) << path;
    }
}
