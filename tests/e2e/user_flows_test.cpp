// A person at a real terminal: whole days of use of the built program, with
// the screen checked as it goes and the account files byte for byte after.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "pane.h"
#include "support/scenario.h"
#include "support/test_support.h"
#include "tmux_session.h"

namespace {

// A styled row of the pane: true when some cell of it is drawn black on
// light grey or in reverse video, the highlight.
bool row_has_highlight(TmuxSession& s, int row) {
    std::istringstream in(tmux_capture(s, true));
    std::string line;
    for (int r = 1; r <= row && std::getline(in, line); ++r) {
    }
    return line.find("\x1b[47m") != std::string::npos || line.find(";47m") != std::string::npos ||
           line.find("\x1b[7m") != std::string::npos;
}

bool alternate_screen_off(TmuxSession& s) {
    return tmux_display(s, "#{alternate_on}") == "0\n";
}

const std::string BLANK19(19, ' ');

}  // namespace

// The account's first two days, as a person lives them: the new account
// on the first day, quit without saving (the new file is already written);
// on the next day the opening row is marked, a check for 25.05 typed and
// the file saved. Both files read exactly as laid out for such an account,
// and the first day's file is the backup.
TEST(UserFlows, FirstRunThenANextDayOfMarkingAndOneCheck) {
    TempDir dir;
    const std::string first_day =
        "2.00  checking.act  checking.act \r\n"
        "   1   06/15/90   14:30:00\r\n"
        "\" \"0  \"+\"500.0  \"+\"500.0  \"+\"0.0  \"" +
        BLANK19 +
        "\" \r\n"
        "\" \"101  \"+\"0.0  \"+\"500.0  \"+\"0.0  \"" +
        BLANK19 + "\" \r\n";
    {
        TmuxSession s;
        ASSERT_TRUE(tmux_start(s, TALVENO_BINARY, dir.path(), "1990-06-15 14:30:00"));
        ASSERT_TRUE(tmux_wait_for(s, "any other key to continue"));
        tmux_send_keys(s, {"Enter"});
        ASSERT_TRUE(tmux_wait_for(s, "Please enter the starting check number:"));
        EXPECT_TRUE(shows(s, 7, 13, "Today's Date: 06/15/90    The current time: 14:30:00"));
        ASSERT_TRUE(cursor_at(s, 15, 59));
        type(s, "101");
        tmux_send_keys(s, {"Enter"});
        ASSERT_TRUE(shows(s, 25, 31, "Are You Sure (y/n)?"));
        type(s, "y");
        ASSERT_TRUE(tmux_wait_for(s, "Please enter the initial balance."));
        ASSERT_TRUE(cursor_at(s, 23, 51));
        EXPECT_TRUE(shows(s, 23, 45, "       .00+"));
        type(s, "500");
        EXPECT_TRUE(shows(s, 23, 45, "    500.00+"));
        type(s, "+");
        ASSERT_TRUE(shows(s, 25, 31, "Are You Sure (y/n)?"));
        type(s, "y");

        // The register: the opening row and the new-entry row under the
        // highlight, numbered 0101, confirmation off.
        ASSERT_TRUE(tmux_wait_for(s, "TALVENO: Press ? for help"));
        EXPECT_TRUE(shows(s, 2, 9, "06/15/90 14:30"));
        EXPECT_TRUE(shows(s, 2, 62, "BAL"));
        EXPECT_TRUE(shows(s, 2, 75, " OFF"));
        EXPECT_TRUE(shows(s, 6, 2,
                          "            #     #         500.00+   #         500.00+   #"
                          "           0.00+   "));
        EXPECT_TRUE(shows(s, 7, 2,
                          "    0101    #     #            .00+   #         500.00+   #"
                          "           0.00+   "));
        EXPECT_TRUE(cursor_at(s, 7, 32));
        EXPECT_FALSE(row_has_highlight(s, 6));
        EXPECT_TRUE(row_has_highlight(s, 7));
        EXPECT_EQ(read_file("checking.act"), first_day);

        ASSERT_NO_FATAL_FAILURE(quit_through_menu(s, "n"));
        EXPECT_TRUE(alternate_screen_off(s));
    }
    EXPECT_EQ(read_file("checking.act"), first_day) << "quitting without saving changed the file";
    EXPECT_FALSE(path_exists("checking.old"));

    {
        TmuxSession s;
        ASSERT_TRUE(tmux_start(s, TALVENO_BINARY, dir.path(), "1990-06-16 09:05:07"));
        ASSERT_TRUE(tmux_wait_for(s, "any other key to continue"));
        tmux_send_keys(s, {"Space"});
        ASSERT_TRUE(cursor_at(s, 7, 32));
        tmux_send_keys(s, {"Up"});
        ASSERT_TRUE(shows(s, 2, 75, "  ON"));
        ASSERT_TRUE(cursor_at(s, 6, 32));
        EXPECT_TRUE(row_has_highlight(s, 6));
        EXPECT_FALSE(row_has_highlight(s, 7));
        tmux_send_keys(s, {"Space"});
        ASSERT_TRUE(shows(s, 6, 17, "X"));
        tmux_send_keys(s, {"Down"});
        ASSERT_TRUE(shows(s, 2, 75, " OFF"));
        // The mark reached the balances below and the header at once.
        EXPECT_TRUE(shows(s, 7, 66, "    500.00+"));
        EXPECT_TRUE(shows(s, 4, 68, "    500.00+"));
        ASSERT_TRUE(cursor_at(s, 7, 32));

        type(s, "25.05");
        EXPECT_TRUE(shows(s, 7, 26, "     25.05+"));
        tmux_send_keys(s, {"Enter"});
        ASSERT_TRUE(shows(s, 8, 6, "0102"));
        EXPECT_TRUE(shows(s, 7, 2,
                          "    0101    #     #          25.05-   #         474.95+   #"
                          "         500.00+   "));
        EXPECT_TRUE(shows(s, 4, 28, "     25.05-"));
        EXPECT_TRUE(shows(s, 4, 48, "    474.95+"));
        EXPECT_FALSE(row_has_highlight(s, 7));
        EXPECT_TRUE(row_has_highlight(s, 8));

        tmux_send_keys(s, {"Escape"});
        ASSERT_TRUE(shows(s, 25, 1, "Choose:  (1) Change Number"));
        type(s, "3");
        ASSERT_TRUE(shows(s, 25, 7, "Choose:   (1) Previous file"));
        type(s, "3");
        ASSERT_TRUE(shows(s, 25, 31, "Are You Sure (y/n)?"));
        type(s, "y");
        // The save turned the mark into 'O' and stamped the time.
        ASSERT_TRUE(shows(s, 6, 17, "O"));
        EXPECT_TRUE(shows(s, 2, 9, "06/16/90 09:05"));
        EXPECT_TRUE(shows(s, 25, 1, std::string(79, ' ')));
        EXPECT_TRUE(cursor_at(s, 8, 32));

        tmux_send_keys(s, {"Escape"});
        ASSERT_TRUE(shows(s, 25, 1, "Choose:  (1) Change Number"));
        type(s, "q");
        ASSERT_TRUE(shows(s, 25, 31, "Are You Sure (y/n)?"));
        type(s, "Y");
        ASSERT_TRUE(tmux_wait_for(s, "Do you wish to save"));
        type(s, "N");
        int status = -1;
        ASSERT_TRUE(tmux_wait_exit(s, status));
        EXPECT_EQ(status, 0);
        EXPECT_TRUE(alternate_screen_off(s));
    }
    EXPECT_EQ(read_file("checking.act"),
              "2.00  checking.act  checking.act \r\n"
              "   2   06/16/90   09:05:07\r\n"
              "\"O\"0  \"+\"500.0  \"+\"500.0  \"+\"500.0  \"" +
                  BLANK19 +
                  "\" \r\n"
                  "\" \"101  \"-\"25.5  \"+\"474.95  \"+\"500.0  \"" +
                  BLANK19 +
                  "\" \r\n"
                  "\" \"102  \"+\"0.0  \"+\"474.95  \"+\"500.0  \"" +
                  BLANK19 + "\" \r\n");
    EXPECT_EQ(read_file("checking.old"), first_day);
    EXPECT_FALSE(path_exists("checking.bad"));
}

// After a save every match is 'O'. Taking one back asks first: 'n' keeps
// it, 'y' clears it, and the balances below drop by the amount when the
// highlight moves on; the saved file says the same.
TEST(UserFlows, UnmarkingAVerifiedDepositAfterASave) {
    TempDir dir;
    write_file("checking.act", account_file_text({{'O', 0, '+', 500, 0},
                                                  {'O', 0, '+', 100, 0},
                                                  {' ', 101, '-', 20, 5},
                                                  {' ', 102, '+', 0, 0}},
                                                 true));
    TmuxSession s;
    ASSERT_TRUE(tmux_start(s, TALVENO_BINARY, dir.path(), "1990-06-20 18:00:00"));
    ASSERT_TRUE(tmux_wait_for(s, "any other key to continue"));
    tmux_send_keys(s, {"Enter"});
    ASSERT_TRUE(cursor_at(s, 9, 32));
    EXPECT_TRUE(shows(s, 8, 66, "    600.00+"));
    tmux_send_keys(s, {"Up"});
    ASSERT_TRUE(cursor_at(s, 8, 32));
    tmux_send_keys(s, {"Up"});
    ASSERT_TRUE(cursor_at(s, 7, 32));

    tmux_send_keys(s, {"Space"});
    ASSERT_TRUE(
        shows(s, 25, 7, "Warning!  This was previously marked verified.  Are You Sure (y/n)?"));
    type(s, "n");
    ASSERT_TRUE(shows(s, 25, 1, std::string(79, ' ')));
    EXPECT_TRUE(shows(s, 7, 17, "O"));
    EXPECT_TRUE(cursor_at(s, 7, 32));
    tmux_send_keys(s, {"Space"});
    ASSERT_TRUE(shows(s, 25, 7, "Warning!"));
    type(s, "y");
    ASSERT_TRUE(shows(s, 7, 17, " "));
    ASSERT_TRUE(shows(s, 25, 1, std::string(79, ' ')));
    tmux_send_keys(s, {"Down"});
    ASSERT_TRUE(cursor_at(s, 8, 32));
    // Every balance from the row on is 100.00 lower; totals keep.
    EXPECT_TRUE(shows(s, 7, 40, "#         600.00+   #         500.00+   "));
    EXPECT_TRUE(shows(s, 8, 40, "#         579.95+   #         500.00+   "));
    EXPECT_TRUE(shows(s, 9, 40, "#         579.95+   #         500.00+   "));
    EXPECT_TRUE(shows(s, 4, 62, "Bal: $    500.00+"));

    tmux_send_keys(s, {"Escape"});
    ASSERT_TRUE(shows(s, 25, 1, "Choose:"));
    type(s, "f");
    ASSERT_TRUE(shows(s, 25, 7, "Choose:"));
    type(s, "s");
    ASSERT_TRUE(shows(s, 25, 31, "Are You Sure (y/n)?"));
    type(s, "y");
    ASSERT_TRUE(shows(s, 2, 9, "06/20/90 18:00"));
    std::string file = read_file("checking.act");
    EXPECT_NE(file.find("\r\n\" \"0  \"+\"100.0  \"+\"600.0  \"+\"500.0  \""), std::string::npos)
        << file;
    EXPECT_NE(file.find("\r\n\" \"101  \"-\"20.5  \"+\"579.95  \"+\"500.0  \""), std::string::npos)
        << file;
    EXPECT_NE(file.find("\r\n\" \"102  \"+\"0.0  \"+\"579.95  \"+\"500.0  \""), std::string::npos)
        << file;
}

// Work that is never saved leaves no trace: a morning of edits in a series
// of two files, a terminal that shrinks below 80x25 and grows back in the
// middle, then quitting without saving. Every file is as it was, no backup
// appears, and the terminal is given back clean. The same after a
// termination signal while the save question waits.
TEST(UserFlows, UnsavedWorkLeavesEveryFileAsItWas) {
    TempDir dir;
    const std::string closed =
        account_file_text({{' ', 0, '+', 300, 0}, {' ', 201, '-', 10, 0}, {' ', 202, '-', 5, 50}},
                          false, "checking.act", "checking.act");
    const std::string active =
        account_file_text({{' ', 202, '+', 284, 50}, {' ', 203, '-', 4, 0}, {' ', 204, '+', 0, 0}},
                          true, "checking.001", "checking.act");
    for (int round = 0; round < 2; ++round) {
        write_file("checking.001", closed);
        write_file("checking.act", active);
        TmuxSession s;
        ASSERT_TRUE(tmux_start(s, TALVENO_BINARY, dir.path(), "1990-07-01 08:00:00"));
        ASSERT_TRUE(tmux_wait_for(s, "any other key to continue"));
        tmux_send_keys(s, {"Enter"});
        ASSERT_TRUE(cursor_at(s, 8, 32));
        // The carry-over row brings the closed file's last figures.
        EXPECT_TRUE(shows(s, 6, 2,
                          "    0202    #     #           0.00+   #         284.50+   #"
                          "         284.50+   "));
        type(s, "12.34");
        tmux_send_keys(s, {"Enter"});
        ASSERT_TRUE(shows(s, 9, 6, "0205"));
        tmux_send_keys(s, {"Up"});
        ASSERT_TRUE(shows(s, 2, 75, "  ON"));
        tmux_send_keys(s, {"Space"});
        ASSERT_TRUE(shows(s, 8, 17, "X"));

        // Too small: a notice; big again: the same screen, nothing lost.
        std::vector<std::string> before = pane(s);
        tmux_command(s, {"resize-window", "-t", ":0", "-x", "60", "-y", "20"});
        ASSERT_TRUE(tmux_wait_for(s, "needs a terminal of at least 80x25")) << tmux_capture(s);
        tmux_command(s, {"resize-window", "-t", ":0", "-x", "80", "-y", "25"});
        ASSERT_TRUE(eventually([&] { return pane(s) == before; })) << tmux_capture(s);
        ASSERT_TRUE(cursor_at(s, 8, 32));

        tmux_send_keys(s, {"Escape"});
        ASSERT_TRUE(shows(s, 25, 1, "Choose:"));
        type(s, "4");
        ASSERT_TRUE(shows(s, 25, 31, "Are You Sure (y/n)?"));
        type(s, "y");
        ASSERT_TRUE(tmux_wait_for(s, "Do you wish to save the current version of the file?"));
        int status = -1;
        if (round == 0) {
            type(s, "n");
            ASSERT_TRUE(tmux_wait_exit(s, status));
            EXPECT_EQ(status, 0);
            // The quit clears the screen, and that is what stays.
            EXPECT_EQ(tmux_capture(s).find_first_not_of(" \n"), std::string::npos)
                << tmux_capture(s);
        } else {
            int pid = tmux_program_pid(s);
            ASSERT_GT(pid, 0);
            kill(pid, SIGTERM);
            ASSERT_TRUE(tmux_wait_exit(s, status));
            EXPECT_EQ(status, 128 + SIGTERM);
            EXPECT_TRUE(tmux_wait_for(s, "TALVENO: Press ? for help")) << "the last screen stays";
        }
        EXPECT_TRUE(alternate_screen_off(s)) << round;
        EXPECT_EQ(read_file("checking.001"), closed) << round;
        EXPECT_EQ(read_file("checking.act"), active) << round;
        EXPECT_FALSE(path_exists("checking.old")) << round;
        EXPECT_FALSE(path_exists("checking.bad")) << round;
    }
}

// A bigger window under a screen-type TERM, as inside GNU screen: the
// register stands at the top left, nothing is drawn beyond column 80 or
// row 25, and the movement and function keys do what they do at 80x25.
TEST(UserFlows, ALargerScreenTypeTerminalWorksTheSame) {
    TempDir dir;
    std::vector<FileRow> rows = {{'O', 0, '+', 900, 0}};
    for (unsigned i = 1; i <= 30; ++i)
        rows.push_back({' ', 100 + i, '-', 10, i, "item " + std::to_string(i)});
    rows.push_back({' ', 131, '+', 0, 0});
    const std::string file = account_file_text(rows, true);
    write_file("checking.act", file);
    TmuxSession s;
    ASSERT_TRUE(
        tmux_start(s, TALVENO_BINARY, dir.path(), "1990-06-15 14:30:00", "C.UTF-8", "screen"));
    tmux_command(s, {"resize-window", "-t", ":0", "-x", "100", "-y", "30"});
    ASSERT_TRUE(tmux_wait_for(s, "any other key to continue"));
    tmux_send_keys(s, {"Enter"});
    ASSERT_TRUE(cursor_at(s, 23, 32));
    EXPECT_TRUE(shows(s, 23, 6, "0131"));
    EXPECT_TRUE(shows(s, 6, 6, "0114"));  // 31 rows: the top of the page is slot 14

    tmux_send_keys(s, {"Home"});
    ASSERT_TRUE(cursor_at(s, 6, 32));
    EXPECT_TRUE(shows(s, 6, 2, "            #  O  #         900.00+   #"));
    EXPECT_TRUE(shows(s, 2, 75, "  ON"));
    tmux_send_keys(s, {"F9"});
    ASSERT_TRUE(shows(s, 2, 62, "COM"));
    EXPECT_TRUE(shows(s, 7, 61, "item 1             "));
    tmux_send_keys(s, {"F10"});
    ASSERT_TRUE(shows(s, 2, 75, " OFF"));
    tmux_send_keys(s, {"PgDn"});
    ASSERT_TRUE(shows(s, 6, 6, "0118"));
    EXPECT_TRUE(cursor_at(s, 6, 32));
    EXPECT_TRUE(shows(s, 6, 61, "item 18            "));
    // The last row is on this page already: End moves only the highlight.
    tmux_send_keys(s, {"End"});
    ASSERT_TRUE(cursor_at(s, 19, 32));
    EXPECT_TRUE(shows(s, 6, 6, "0118"));
    EXPECT_TRUE(shows(s, 18, 61, "item 30            "));
    EXPECT_TRUE(shows(s, 20, 2, "            #     #                   #"));
    EXPECT_TRUE(shows(s, 2, 75, " OFF"));  // the new-entry row
    tmux_send_keys(s, {"Up"});
    ASSERT_TRUE(cursor_at(s, 18, 32));
    EXPECT_TRUE(shows(s, 2, 75, "  ON"));

    std::istringstream in(tmux_capture(s));
    int line_no = 0;
    for (std::string line; std::getline(in, line); ++line_no) {
        std::vector<std::string> cells;
        for (size_t i = 0; i < line.size();) {
            unsigned char c = static_cast<unsigned char>(line[i]);
            size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
            cells.push_back(line.substr(i, n));
            i += n;
        }
        EXPECT_LE(cells.size(), line_no < 24 ? 80u : 0u) << "line " << line_no + 1 << ": " << line;
    }

    ASSERT_NO_FATAL_FAILURE(quit_through_menu(s, "n"));
    EXPECT_TRUE(alternate_screen_off(s));
    EXPECT_EQ(read_file("checking.act"), file);
}
