// File visits, the editor choice and the ways out of the main loop.
#include "app/main_loop.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/headless.h"
#include "editing/amount_editor.h"
#include "register/register.h"
#include "support/child_run.h"
#include "support/scenario.h"
#include "support/test_support.h"

namespace {

std::vector<FileRow> rows_for(int count, bool active) {
    std::vector<FileRow> rows{{' ', 0, '+', 100, 0}};
    int n = active ? count + 1 : count;
    for (int i = 1; i < n; ++i) rows.push_back({' ', static_cast<unsigned>(i), '-', 1, 0});
    return rows;
}

}  // namespace

TEST(FileVisit, FirstViewPutsTheLastRowOnScreen) {
    struct Case {
        bool active;
        int entry_count;
        const char* prev_file;
        int screen_row, top_index, current_index;
        RowEditor editor;
    } cases[] = {
        {true, 1, "checking.act", 1, 0, 1, edit_row_amount},
        {true, 17, "checking.act", 17, 0, 17, edit_row_amount},
        {true, 18, "checking.act", 17, 1, 18, edit_row_amount},
        {true, 41, "checking.001", 17, 24, 41, edit_row_amount},
        {false, 18, "checking.act", 17, 0, 17, edit_row_amount},
        {false, 500, "checking.act", 17, 482, 499, edit_row_amount},
        // A closed file of one row: row 0 is highlighted, with its own editor.
        {false, 1, "checking.act", 0, 0, 0, edit_opening_row},
        {false, 1, "checking.002", 0, 0, 0, view_carry_over_row},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const char* name = c.active ? "checking.act" : "checking.003";
        write_file(name,
                   account_file_text(rows_for(c.entry_count, c.active), c.active, c.prev_file));
        console_start_headless();
        clear_register();
        std::snprintf(loop_view.file_name, sizeof loop_view.file_name, "%s", name);
        is_active_file = c.active ? 1 : 0;
        show_mode = 0;
        start_file_visit();
        EXPECT_EQ(loop_view.screen_row, c.screen_row) << c.entry_count;
        EXPECT_EQ(loop_view.top_index, c.top_index) << c.entry_count;
        EXPECT_EQ(loop_view.current_index, c.current_index) << c.entry_count;
        EXPECT_EQ(loop_view.editor, c.editor) << c.entry_count;
        EXPECT_EQ(confirm_entry, c.active ? 0 : 1) << c.entry_count;
        EXPECT_EQ(show_mode, 1);
        EXPECT_EQ(cell_attr(6 + c.screen_row, 40), 0x70) << c.entry_count;
        EXPECT_EQ(get_text_position().row, 6 + c.screen_row);
        EXPECT_EQ(get_text_position().col, 32);
        EXPECT_EQ(headless_row(2).substr(74, 4), c.active ? " OFF" : "  ON");
    }
}

TEST(FileVisit, EditorForRow) {
    clear_register();
    std::strcpy(reg.prev_file, "checking.act");
    EXPECT_EQ(editor_for_row(0), edit_opening_row);
    EXPECT_EQ(editor_for_row(1), edit_row_amount);
    EXPECT_EQ(editor_for_row(499), edit_row_amount);
    std::strcpy(reg.prev_file, "checking.004");
    EXPECT_EQ(editor_for_row(0), view_carry_over_row);
    EXPECT_EQ(editor_for_row(2), edit_row_amount);
}

TEST(ProgramStart, WithoutATerminalEndsWithStatus2) {
    TempDir dir;  // the account's lock file is made where the run starts
    EXPECT_EXIT(
        {
            if (std::freopen("/dev/null", "r", stdin) == nullptr) std::exit(99);
            std::exit(program_main());
        },
        testing::ExitedWithCode(2), "");
}

TEST(ProgramStart, AnEmptyActiveFileEndsWithItsMessage) {
    Scenario s;
    s.files["checking.act"] = "";
    s.keys = keys_from("x");
    ScenarioResult r = run_scenario(s);
    EXPECT_EQ(r.exit_status, 31);
    EXPECT_NE(
        r.error_output.find("Spurious file checking.act exists, please delete and start over."),
        std::string::npos);
}

// A directory that takes no new file, while the account file in it can be
// written, is found when the account is opened: the run ends with 11 before
// the register is drawn or anything can be typed. An immutable directory
// stands in for a read-only one when the test runs as root.
TEST(ProgramStart, ADirectoryThatCannotBeWrittenEndsWith11BeforeTheRegister) {
    TempDir dir;
    ASSERT_EQ(mkdir("account", 0755), 0);
    write_file("account/checking.act", account_file_text(rows_for(3, true), true));
    int fd = open("account", O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    int flags = 0;
    bool root = geteuid() == 0;
    if (root) {
        int immutable = 0;
        if (ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0 ||
            (immutable = flags | FS_IMMUTABLE_FL, ioctl(fd, FS_IOC_SETFLAGS, &immutable) != 0)) {
            close(fd);
            GTEST_SKIP() << "no immutable flag here";
        }
    } else {
        ASSERT_EQ(chmod("account", 0555), 0);
    }
    ChildEnd end = run_child(
        [] {
            if (chdir("account") != 0) _exit(90);
            console_start_headless();
            headless_reset();
            headless_dump_on_exit("../screen");
            std::snprintf(loop_view.file_name, sizeof loop_view.file_name, "%s", "checking.act");
            start_file_visit();
            _exit(0);
        },
        10, false);
    if (root) {
        ioctl(fd, FS_IOC_SETFLAGS, &flags);
    } else {
        chmod("account", 0755);
    }
    close(fd);
    EXPECT_EQ(end.status, 11) << end.err;
    EXPECT_NE(end.err.find("The directory of file checking.act cannot be written"),
              std::string::npos)
        << end.err;
    // The message on the screen, and nothing of the register's frame.
    std::string screen = read_file("screen").substr(0, 25 * 81);
    EXPECT_NE(screen.find("cannot be written"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("Check Num."), std::string::npos) << screen;
}

// An active file of 500 rows holds its new-entry row in slot 500, as a file
// may: the highlight went there and the first finished row ended the run
// with 59. It is a full file: the closing is offered at once, as after its
// 500th row, and on no slot 499 is the new-entry row again.
TEST(MainLoop, RegressFullActiveFileIsOfferedTheClosing) {
    std::vector<FileRow> rows = rows_for(500, true);
    rows.back() = {' ', 500, '+', 0, 0};
    const std::string file = account_file_text(rows, true);
    auto run = [&](const std::string& keys) {
        Scenario s;
        s.files["checking.act"] = file;
        s.keys = keys_from(keys);
        s.date = "06/16/90";
        s.time = "09:05:07";
        return run_scenario(s);
    };
    ScenarioResult asked = run("x");
    ASSERT_TRUE(asked.exited);
    EXPECT_EQ(asked.exit_status, KEYS_EXHAUSTED_STATUS);
    EXPECT_EQ(asked.row(25).substr(0, 77),
              "  This file is full with the maximum number of records.  Press C to continue.");
    EXPECT_TRUE(asked.highlighted(23, 32)) << asked.ascii_screen();
    EXPECT_EQ(asked.cells(23, 6, 9), "0499");

    ScenarioResult closed = run("xcy");
    ASSERT_TRUE(closed.exited);
    EXPECT_EQ(closed.exit_status, KEYS_EXHAUSTED_STATUS);
    ASSERT_EQ(closed.files.count("checking.001"), 1u) << closed.ascii_screen();
    EXPECT_EQ(closed.files["checking.001"].substr(35, 6), " 500  ");
    EXPECT_EQ(closed.files["checking.old"], file);
    EXPECT_EQ(closed.files["checking.act"],
              crlf("2.00  checking.001  checking.act \n"
                   "   1   06/16/90   09:05:07\n"
                   "\" \"499  \"+\"0.0  \"-\"399.0  \"+\"0.0  \"Carry-over.        \" \n"
                   "\" \"500  \"+\"0.0  \"-\"399.0  \"+\"0.0  \"                   \" \n"));
    EXPECT_EQ(closed.cells(7, 6, 9), "0500");
    EXPECT_TRUE(closed.highlighted(7, 32));

    ScenarioResult kept = run("xcn{ESC}qyn");
    ASSERT_TRUE(kept.exited);
    EXPECT_EQ(kept.exit_status, 0);
    EXPECT_EQ(kept.files, (std::map<std::string, std::string>{{"checking.act", file}}));
    ScenarioResult shown = run("xcn");
    EXPECT_TRUE(shown.highlighted(23, 32)) << shown.ascii_screen();
    EXPECT_EQ(shown.cells(23, 6, 9), "0499");
    // Declined, the file's 500th row stays (as the new-entry row's amount), and
    // a save keeps it: only an amount just typed is dropped.
    EXPECT_EQ(shown.cells(23, 26, 36), "      1.00-") << shown.ascii_screen();
    ScenarioResult saved = run("xcn{ESC}33y");
    ASSERT_TRUE(saved.exited);
    EXPECT_NE(saved.files["checking.act"].find("\" \"499  \"-\"1.0  "), std::string::npos)
        << saved.files["checking.act"];
}

TEST(MainLoop, QuitAsksTheSaveQuestionOfTheOpenFile) {
    Scenario s;
    s.files["checking.act"] = account_file_text(rows_for(2, true), true);
    s.keys = keys_from("x{ESC}4y");
    ScenarioResult r = run_scenario(s);
    EXPECT_EQ(r.exit_status, 97);
    EXPECT_EQ(r.cells(25, 1, 69),
              "          Do you wish to save the current version of the file? (Y/N) ");
}

// Next file from the active file opens it again: no title, BAL again.
TEST(MainLoop, FileChangeStartsAFreshVisit) {
    Scenario s;
    s.files["checking.act"] = account_file_text(rows_for(2, true), true);
    s.keys = keys_from("x12{ENTER}{F9}{ESC}32yn");
    ScenarioResult r = run_scenario(s);
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.exit_status, 97);
    EXPECT_EQ(r.cells(2, 62, 64), "BAL");
    EXPECT_EQ(r.cells(2, 75, 78), " OFF");
    // The unsaved check is gone; the new-entry row is slot 2 again.
    EXPECT_TRUE(r.highlighted(8, 40));
    EXPECT_EQ(r.cells(9, 26, 36), "           ");
    EXPECT_EQ(r.files["checking.act"], s.files["checking.act"]);
}
