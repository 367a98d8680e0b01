// A version-1 account converted in a real terminal, then used.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>

#include "pane.h"
#include "support/test_support.h"
#include "tmux_session.h"

namespace {

// Runs the program in a tmux session on a generated version-1 account file and checks both answers
// to the conversion question. The two tests share the account builder and the steps that lead to
// the question, then compare the directory listing and file contents with what each answer should
// leave. Accepting goes on to enter a check and quit through the menu, so the converted files are
// read after the program has written them.
constexpr const char* CLOCK = "1990-06-15 14:30:00";

// Entries 0..510: an opening balance of 1000.00, then checks of 1.00
// numbered 101 on; entry 510 is the new-entry row, numbered 610.
std::string v1_account() {
    std::string text = "1.00  checking.act  checking.act \r\n 510   06/01/90   08:00:00\r\n";
    text += "\" \"0  \"+\"1000.0  \"+\"1000.0  \"+\"1000.0  \"Opening balance     \" \r\n";
    char line[160];
    for (int k = 1; k <= 510; ++k) {
        // The last row moves no money, so it repeats the balance of entry 509: 1000 - 509 = 491.
        bool last = k == 510;
        std::snprintf(line, sizeof line,
                      "\" \"%d  \"-\"%d.0  \"+\"%d.0  \"+\"1000.0  \"%-20s\" \r\n", 100 + k,
                      last ? 0 : 1, last ? 491 : 1000 - k, last ? "" : "paid in version one!");
        text += line;
    }
    return text;
}

// A set compares equal whatever order the directory iterator yields, which is unspecified.
std::set<std::string> files_here() {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator("."))
        names.insert(e.path().filename().string());
    return names;
}

// Returns void because the ASSERT macros need that.
void to_the_question(TmuxSession& s, const TempDir& dir) {
    ASSERT_TRUE(tmux_start(s, TALVENO_BINARY, dir.path(), CLOCK));
    ASSERT_TRUE(tmux_wait_for(s, "any other key to continue")) << tmux_capture(s);
    tmux_send_keys(s, {"Enter"});
    ASSERT_TRUE(tmux_wait_for(s, "Press Y for yes to convert, N for no to not convert..."))
        << tmux_capture(s);
    std::string box = tmux_capture(s);
    EXPECT_NE(box.find("Your account file is detected to be from"), std::string::npos) << box;
    EXPECT_NE(box.find("these files from the \"ESCape\" menu."), std::string::npos) << box;
}

}  // namespace

TEST(ConvertInTerminal, ConvertsAndWorksInTheNewSeries) {
    TempDir dir;
    const std::string v1 = v1_account();
    write_file("checking.act", v1);
    TmuxSession s;
    to_the_question(s, dir);
    tmux_send_keys(s, {"y"});

    // The new active file: the carry-over, entries 500..510, the new-entry row 610.
    ASSERT_TRUE(tmux_wait_for(s, "0610")) << tmux_capture(s);
    // Waited for separately, since the row number can show before the balance is drawn.
    EXPECT_TRUE(tmux_wait_for(s, "491.00")) << tmux_capture(s);
    // checking.lck is the account's lock file: it stays, the lock ends with the process.
    EXPECT_EQ(files_here(), (std::set<std::string>{"checking.001", "checking.act", "act_prev.old",
                                                   "checking.lck"}));
    EXPECT_EQ(read_file("act_prev.old"), v1);

    tmux_send_text(s, "10");
    tmux_send_keys(s, {"Enter"});
    // The check of 10.00 fills row 610, leaving 491 - 10 = 481, and a new empty row 611 follows.
    ASSERT_TRUE(tmux_wait_for(s, "0611")) << tmux_capture(s);
    EXPECT_TRUE(tmux_wait_for(s, "481.00")) << tmux_capture(s);

    ASSERT_NO_FATAL_FAILURE(quit_through_menu(s, "y"));

    std::string closed = read_file("checking.001");
    EXPECT_EQ(closed.substr(0, 35), "2.00  checking.act  checking.act \r\n");
    // The compared text stops at the tens of minutes, so a few minutes of running clock do not
    // matter.
    EXPECT_EQ(closed.substr(35, 22), " 500   06/15/90   14:3");
    std::string active = read_file("checking.act");
    EXPECT_EQ(active.substr(0, 35), "2.00  checking.001  checking.act \r\n");
    // The index of the last row, counted from 0: carry-over, 600 to 610, then 611.
    EXPECT_EQ(active.substr(35, 4), "  12");
    // The carry-over takes number and balance from entry 499: 100 + 499 = 599 and 1000 - 499 =
    // 501.
    EXPECT_NE(
        active.find("\" \"599  \"+\"0.0  \"+\"501.0  \"+\"1000.0  \"Carry-over.        \" \r\n"),
        std::string::npos)
        << active;
    // The 20-character version-1 comment loses its last character, the exclamation mark.
    EXPECT_NE(
        active.find("\" \"600  \"-\"1.0  \"+\"500.0  \"+\"1000.0  \"paid in version one\" \r\n"),
        std::string::npos)
        << active;
    EXPECT_NE(active.find("\" \"610  \"-\"10.0  \"+\"481.0  \"+\"1000.0  "), std::string::npos)
        << active;
    EXPECT_NE(active.find("\" \"611  "), std::string::npos) << active;
    EXPECT_EQ(read_file("act_prev.old"), v1);
    EXPECT_TRUE(path_exists("checking.old"));
}

TEST(ConvertInTerminal, DecliningEndsWithStatus41AndChangesNothing) {
    TempDir dir;
    const std::string v1 = v1_account();
    write_file("checking.act", v1);
    TmuxSession s;
    to_the_question(s, dir);
    // Escape is not among the keys the question names, yet it must decline too.
    tmux_send_keys(s, {"Escape"});
    int status = -1;
    ASSERT_TRUE(tmux_wait_exit(s, status)) << tmux_capture(s);
    EXPECT_EQ(status, 41);
    EXPECT_NE(tmux_capture(s).find("Please wait..."), std::string::npos) << tmux_capture(s);
    // The lock file is the one addition: no backup and no numbered file.
    EXPECT_EQ(files_here(), (std::set<std::string>{"checking.act", "checking.lck"}));
    EXPECT_EQ(read_file("checking.act"), v1);
}
