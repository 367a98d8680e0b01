// `talveno reconcile -i` in a real terminal, under two terminal types: the
// keys as the terminal sends them, the live figures, a save, the lock held
// while the screen is open, and the terminal given back.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include "pane.h"
#include "support/scenario.h"
#include "support/test_support.h"
#include "tmux_session.h"

namespace {

// Passed to tmux_start as the program's clock; with no '@' in front it stands still, so a slow run
// cannot change what the screen shows.
constexpr const char* CLOCK = "1990-06-20 10:00:00";

// Rows count from 0, the opening one. The cleared balance starts at 500.00, as only that row is
// marked 'O'. Rows 4 and 5 are both 20.00 withdrawals, so one statement item can pair with either;
// row 6 has no counterpart in the statement. Tests call this again to compare with the file on
// disk, so it must give the same text each time.
std::string account() {
    return account_file_text({{'O', 0, '+', 500, 0, ""},
                              {' ', 101, '-', 25, 50, "06/01 Rent"},
                              {' ', 102, '-', 40, 0, "06/02 Gas"},
                              {' ', 0, '+', 100, 0, "06/03 Pay"},
                              {' ', 0, '-', 20, 0, "06/03 ATM"},
                              {' ', 0, '-', 20, 0, "06/04 ATM 2"},
                              {' ', 103, '-', 12, 34, "06/05 Shop"},
                              {' ', 104, '+', 0, 0, ""}},
                             true);
}

// Four items the register has, and a fee it lacks: 507.25 balances once
// the fee is added.
const char STATEMENT[] =
    "Date,Amount,Check,Description\n"
    "06/02/1990,-25.50,101,CHECK 101\n"
    "06/03/1990,-20.00,,ATM WITHDRAWAL\n"
    "06/04/1990,100.00,,PAYROLL\n"
    "06/05/1990,-7.25,,BANK FEE\n"
    "06/06/1990,-40.00,102,CHECK 102\n";

// The account and the statement in dir, and a script that starts the screen
// (the pane takes a program without arguments).
void write_account(const std::string& environment = "") {
    // The names are relative while the pane starts in dir.path(), so the test's TempDir has to
    // exist before this call.
    write_file("checking.act", account());
    write_file("stmt.csv", STATEMENT);
    // The environment text goes in front of exec on the script's second line, so a non-empty one
    // must end with a newline. With exec the program takes the shell's place, and its exit status
    // or signal reaches the pane directly.
    write_file("screen.sh", "#!/bin/sh\n" + environment + "exec '" + TALVENO_BINARY +
                                "' reconcile -i --ending-balance 507.25 stmt.csv\n");
    // tmux_start runs the path itself as a command, so the script must be executable.
    chmod("screen.sh", 0755);
}

::testing::AssertionResult open_screen(TmuxSession& s, const TempDir& dir,
                                       const std::string& term) {
    if (!tmux_start(s, dir.path() + "/screen.sh", dir.path(), CLOCK, "C.UTF-8", term))
        return ::testing::AssertionFailure() << "tmux did not start under " << term;
    // This prompt appears only if the cursor stands on an accepted pair, so waiting for it also
    // shows that the first item, check 101, was matched at the start.
    if (!tmux_wait_for(s, "Space: un-accept this pair"))
        return ::testing::AssertionFailure() << "no screen under " << term << "\n"
                                             << tmux_capture(s);
    return cursor_at(s, 6, 3);
}

// Columns of row 2: End, Bal and Dif figures.
constexpr int BAL = 48;
// The left edge of an 11-character figure, padding included and the sign last, so expected strings
// must keep their leading spaces.
constexpr int DIF = 68;

class ReconcileScreenTerminal : public ::testing::TestWithParam<const char*> {};

TEST_P(ReconcileScreenTerminal, AcceptCycleAddBalanceAndSave) {
    TempDir dir;
    write_account();
    TmuxSession s;
    ASSERT_TRUE(open_screen(s, dir, GetParam()));
    // The four accepted pairs give 500.00 - 25.50 - 20.00 + 100.00 - 40.00 = 514.50, and 507.25 -
    // 514.50 = -7.25, exactly the fee.
    EXPECT_TRUE(shows(s, 2, DIF, "      7.25-"));

    // Space takes the check back, and again accepts it.
    ASSERT_TRUE(press(s, "Space"));
    EXPECT_TRUE(shows(s, 6, 2, "P "));
    // Without the check's -25.50 the balance goes from 514.50 back up to 540.00.
    EXPECT_TRUE(shows(s, 2, BAL, "    540.00+"));
    EXPECT_TRUE(shows(s, 25, 1, " Space: accept this pair"));
    ASSERT_TRUE(press(s, "Space"));
    EXPECT_TRUE(shows(s, 6, 2, "PX"));
    EXPECT_TRUE(shows(s, 2, BAL, "    514.50+"));

    // Enter gives the withdrawal the other row of 20.00.
    ASSERT_TRUE(press(s, "Down"));
    EXPECT_TRUE(cursor_at(s, 7, 3));
    ASSERT_TRUE(press(s, "Enter"));
    // The item leaves row 4 for row 5, and row 4 turns up lower down among the lines without a
    // partner. Both are 20.00, so the balance stays as it was.
    EXPECT_TRUE(shows(s, 7, 49, "checking.act row 5"));
    EXPECT_TRUE(shows(s, 12, 49, "checking.act row 4"));

    // A adds the fee; the difference reaches zero.
    ASSERT_TRUE(press(s, "Down"));
    ASSERT_TRUE(press(s, "Down"));
    ASSERT_TRUE(press(s, "a"));
    EXPECT_TRUE(shows(s, 9, 2, "NX"));
    EXPECT_TRUE(shows(s, 9, 49, "added at save"));
    // 514.50 - 7.25 = 507.25, the ending balance given on the command line.
    EXPECT_TRUE(shows(s, 2, DIF, "      0.00+"));

    // While the screen is open the account is taken: the register and
    // --mark are refused, and change nothing.
    std::string register_run = std::string("'") + TALVENO_BINARY + "' </dev/null >other.txt 2>&1";
    // Input is not a terminal here, which by itself ends the register with status 2; status 13
    // shows that the lock is checked before the terminal.
    int status = std::system(register_run.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 13) << read_file("other.txt");
    EXPECT_NE(read_file("other.txt").find("Another talveno is using the account"),
              std::string::npos)
        << read_file("other.txt");
    std::string mark_run = std::string("'") + TALVENO_BINARY +
                           "' reconcile --mark stmt.csv </dev/null >other.txt 2>&1";
    status = std::system(mark_run.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << read_file("other.txt");
    EXPECT_EQ(read_file("checking.act"), account());

    tmux_send_keys(s, {"Escape"});
    answer(s, "(1) Save", "1");
    // The five are the four paired rows and the added fee.
    answer(s, "Saved: 5 rows marked, 1 of them added.", "x");
    EXPECT_TRUE(shows(s, 9, 2, "MO"));
    EXPECT_TRUE(shows(s, 7, 2, "MO"));
    std::string saved = read_file("checking.act");
    // Row 5 is saved as marked because Enter chose it over row 4. 494.50 is the running balance of
    // all rows so far, 514.50 that of the marked ones.
    EXPECT_NE(saved.find("\"O\"0  \"-\"20.0  \"+\"494.50  \"+\"514.50  \"06/04 ATM 2"),
              std::string::npos)
        << saved;
    // The fee follows check 103: 494.50 - 12.34 - 7.25 = 474.91 over all rows. The marked balance
    // leaves out check 103 and row 4, so it is 507.25.
    EXPECT_NE(saved.find("\"O\"0  \"-\"7.25  \"+\"474.91  \"+\"507.25  \"06/05 BANK FEE"),
              std::string::npos)
        << saved;

    // Quit: nothing left unsaved, so no question; the files reconcile.
    tmux_send_keys(s, {"Escape"});
    answer(s, "(2) Quit without saving", "2");
    ASSERT_TRUE(tmux_wait_exit(s, status));
    EXPECT_EQ(status, 0);
    EXPECT_EQ(tmux_display(s, "#{alternate_on}"), "0\n");
}

TEST_P(ReconcileScreenTerminal, QuitAfterAChangeAsksAndWritesNothing) {
    TempDir dir;
    write_account();
    TmuxSession s;
    ASSERT_TRUE(open_screen(s, dir, GetParam()));
    // Taking the pair back is the unsaved change that makes Quit ask.
    ASSERT_TRUE(press(s, "Space"));
    tmux_send_keys(s, {"Escape"});
    answer(s, "(2) Quit without saving", "2");
    answer(s, "Are You Sure (y/n)?", "n");
    // Answering n returns to the screen with the change kept, so the second Quit has to ask again.
    EXPECT_TRUE(shows(s, 6, 2, "P "));
    tmux_send_keys(s, {"Escape"});
    answer(s, "(2) Quit without saving", "2");
    answer(s, "Are You Sure (y/n)?", "y");
    int status = 0;
    ASSERT_TRUE(tmux_wait_exit(s, status));
    // Status 1 here, against 0 when the quit follows a save that balances.
    EXPECT_EQ(status, 1);
    EXPECT_EQ(read_file("checking.act"), account());
    EXPECT_NE(access("checking.old", F_OK), 0);
}

TEST_P(ReconcileScreenTerminal, HangUpAndTerminateSaveNothingAndGiveTheTerminalBack) {
    // Each signal ends the program, so each needs its own directory and session.
    for (int sig : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(sig);
        TempDir dir;
        write_account();
        TmuxSession s;
        ASSERT_TRUE(open_screen(s, dir, GetParam()));
        ASSERT_TRUE(press(s, "Down"));
        ASSERT_TRUE(press(s, "Enter"));
        EXPECT_TRUE(shows(s, 7, 49, "checking.act row 5"));
        // Checked before the signal as well, or the 0 expected afterwards would prove nothing.
        EXPECT_EQ(tmux_display(s, "#{alternate_on}"), "1\n");
        ASSERT_EQ(kill(tmux_program_pid(s), sig), 0);
        int status = 0;
        ASSERT_TRUE(tmux_wait_exit(s, status));
        // The pane's shell reports 143 for SIGTERM and 129 for SIGHUP.
        EXPECT_EQ(status, 128 + sig);
        EXPECT_EQ(tmux_display(s, "#{alternate_on}"), "0\n");
        EXPECT_EQ(read_file("checking.act"), account());
        EXPECT_NE(access("checking.old", F_OK), 0);
    }
}

TEST_P(ReconcileScreenTerminal, RefusesATerminalSmallerThanTheScreen) {
    TempDir dir;
    write_account();
    TmuxSession s;
    ASSERT_TRUE(open_screen(s, dir, GetParam()));
    // Only the width falls short; the height stays at the required 25.
    tmux_command(s, {"resize-window", "-x", "70", "-y", "25"});
    ASSERT_TRUE(tmux_wait_for(s, "talveno needs a terminal of at least 80x25")) << tmux_capture(s);
    tmux_command(s, {"resize-window", "-x", "80", "-y", "25"});
    ASSERT_TRUE(tmux_wait_for(s, "Space: un-accept this pair")) << tmux_capture(s);
    // The pair is still accepted, so the resize cost no state.
    EXPECT_TRUE(shows(s, 6, 2, "PX"));
}

TEST_P(ReconcileScreenTerminal, HighlightInColoursOrWithoutThemUnderNoColor) {
    for (const char* environment : {"", "export NO_COLOR=1\n"}) {
        SCOPED_TRACE(environment);
        TempDir dir;
        write_account(environment);
        TmuxSession s;
        ASSERT_TRUE(open_screen(s, dir, GetParam()));
        std::string styled = tmux_capture(s, true);
        bool colours = *environment == '\0';
        // Each sequence is tested for presence and absence: reverse video only under NO_COLOR, the
        // white background only without it.
        EXPECT_EQ(styled.find("\033[7m") != std::string::npos, !colours) << styled;
        EXPECT_EQ(styled.find("\033[47m") != std::string::npos, colours) << styled;
    }
}

// Not parameterised, since with no terminal the type plays no part.
TEST(ReconcileScreenStart, WithoutATerminalIsRefusedAndWritesNothing) {
    TempDir dir;
    write_account();
    std::string run = "./screen.sh </dev/null >out.txt 2>&1";
    int status = std::system(run.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << read_file("out.txt");
    EXPECT_EQ(read_file("out.txt"), "talveno: standard input and output must be a terminal\n");
    EXPECT_EQ(read_file("checking.act"), account());
}

INSTANTIATE_TEST_SUITE_P(Terms, ReconcileScreenTerminal,
                         ::testing::Values("tmux-256color", "xterm-256color"),
                         [](const ::testing::TestParamInfo<const char*>& term) {
                             std::string name = term.param;
                             // Test names in GoogleTest may hold only letters, digits and
                             // underscores, so tmux-256color becomes tmux_256color.
                             for (char& c : name)
                                 if (c == '-') c = '_';
                             return name;
                         });

}  // namespace
