// The talveno binary itself in a real terminal: start and its fatal exits.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "pane.h"
#include "support/test_support.h"
#include "tmux_session.h"

namespace {

// An unmarked entry with a balance of 500.00 and no comment.
std::string entry(unsigned number, const char* amount, const char* total) {
    return entry_text(' ', number, amount, total, "\"+\"500.0");
}

std::string file_text(const char* prev, unsigned count, const std::string& rows) {
    char head[96];
    std::snprintf(head, sizeof head, "2.00  %12s  checking.act \r\n%4u   06/15/90   14:30:00\r\n",
                  prev, count);
    return head + rows;
}

const std::string TOP_BORDER(80, '#');  // box drawing reads '#' in pane()

// Starts the program on the files written, under term, and goes past the
// title to the register.
void start_on_register(TmuxSession& s, const TempDir& dir, const char* term) {
    ASSERT_TRUE(tmux_start(s, TALVENO_BINARY, dir.path(), "1990-06-16 09:05:07", "C.UTF-8", term));
    ASSERT_TRUE(tmux_wait_for(s, "any other key to continue")) << tmux_capture(s);
    ASSERT_TRUE(press(s, "Space"));
    ASSERT_EQ(pane(s)[0], TOP_BORDER) << tmux_capture(s);
}

size_t occurrences(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

TEST(ProgramStart, AnEmptyAccountFileIsReportedAndEndsWithStatus31) {
    TempDir dir;
    write_file("checking.act", "");
    TmuxSession s;
    ASSERT_TRUE(tmux_start(s, TALVENO_BINARY, dir.path(), "1990-06-15 14:30:00"));
    ASSERT_TRUE(tmux_wait_for(s, "Press ? for Help, any other key to continue..."))
        << tmux_capture(s);
    tmux_send_keys(s, {"Enter"});
    int status = -1;
    ASSERT_TRUE(tmux_wait_exit(s, status)) << tmux_capture(s);
    EXPECT_EQ(status, 31);
    std::string screen = tmux_capture(s);
    EXPECT_NE(screen.find("Spurious file checking.act exists, please delete and start over."),
              std::string::npos)
        << screen;
    EXPECT_EQ(tmux_display(s, "#{alternate_on}"), "0\n");
    EXPECT_EQ(read_file("checking.act"), "");  // nothing written over it
    // Standard error is this terminal: the message is not repeated there.
    EXPECT_EQ(occurrences(screen, "Spurious file"), 1u) << screen;
}

// A fault found by an acceptance run and since fixed: after Quit the message
// of a closed file without check numbers (status 67) was written over the
// top border of the final screen, and every fatal message stood twice in the
// terminal once the program had ended: on the final screen and again from
// standard error. Such a file is saved now, and a save the series refuses
// (here a missing next file) no longer ends the run: at Quit it is told on
// the prompt line below the register, and the quit without a save ends with
// the refusal's status, the terminal given back.
TEST(ProgramStart, ARefusedSaveAtQuitIsToldOnThePromptLineBelowTheTopBorder) {
    // With an alternate screen and without one.
    for (const char* term : {"tmux-256color", "linux", "vt220"}) {
        SCOPED_TRACE(term);
        TempDir dir;
        std::string closed = file_text(
            "checking.act", 2,
            entry(100, "\"+\"500.0", "\"+\"500.0") + entry(101, "\"-\"1.0", "\"+\"499.0"));
        closed.replace(closed.find("checking.act \r\n"), 12, "checking.002");
        write_file("checking.001", closed);
        write_file("checking.act", file_text("checking.001", 1,
                                             entry(101, "\"+\"0.0", "\"+\"499.0") +
                                                 entry(102, "\"-\"0.0", "\"+\"499.0")));
        const std::string act = read_file("checking.act");
        TmuxSession s;
        ASSERT_NO_FATAL_FAILURE(start_on_register(s, dir, term));
        // Previous file (sure, no save), then Quit with a save (sure).
        ASSERT_TRUE(press(s, "Escape"));
        type(s, "fpyn");
        ASSERT_TRUE(press(s, "Escape"));
        type(s, "qyy");
        ASSERT_TRUE(
            tmux_wait_for(s, "Not saved: checking.002: the file is missing.  Press any key."))
            << tmux_capture(s);
        EXPECT_EQ(pane(s)[0], TOP_BORDER) << tmux_capture(s);
        // A key, then Quit (sure) without a save.
        ASSERT_TRUE(press(s, "x"));
        ASSERT_TRUE(press(s, "Escape"));
        type(s, "qyn");
        int status = -1;
        ASSERT_TRUE(tmux_wait_exit(s, status)) << tmux_capture(s);
        EXPECT_EQ(status, 66);
        const std::string screen = tmux_capture(s);
        EXPECT_EQ(occurrences(screen, "Not saved"), 0u) << screen;
        EXPECT_EQ(tmux_display(s, "#{alternate_on}"), "0\n");
        EXPECT_EQ(read_file("checking.act"), act);
        EXPECT_EQ(read_file("checking.001"), closed);
    }
}

TEST(ProgramStart, StandardInputNotATerminalEndsWithStatus2) {
    TempDir dir;
    int status =
        std::system((std::string(TALVENO_BINARY) + " </dev/null 2>err.txt >out.txt").c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
    EXPECT_EQ(read_file("err.txt"), "talveno: standard input and output must be a terminal\n");
    EXPECT_EQ(read_file("out.txt"), "");
    EXPECT_FALSE(path_exists("checking.act"));
}

// A quit clears the screen, also on a terminal without an alternate screen
// (the Linux console, vt220), where the register and the save question once
// stayed in the terminal after the program had ended.
TEST(ProgramStart, AQuitLeavesNothingOfTheRegisterInTheTerminal) {
    for (const char* term : {"tmux-256color", "linux", "vt220"}) {
        SCOPED_TRACE(term);
        TempDir dir;
        write_file("checking.act", file_text("checking.act", 1,
                                             entry(0, "\"+\"500.0", "\"+\"500.0") +
                                                 entry(101, "\"-\"0.0", "\"+\"500.0")));
        TmuxSession s;
        ASSERT_NO_FATAL_FAILURE(start_on_register(s, dir, term));
        quit_through_menu(s, "n");
        const std::string screen = tmux_capture(s);
        EXPECT_EQ(screen.find("save the current version"), std::string::npos) << screen;
        EXPECT_EQ(screen.find("Check Num."), std::string::npos) << screen;
    }
}

}  // namespace
