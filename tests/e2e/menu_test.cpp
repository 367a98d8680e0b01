// The Escape menu in a real terminal: save, quit, moving between the files
// of a series, and printing, to a private CUPS server and to none.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "cups/private_cups.h"
#include "pane.h"
#include "support/test_support.h"
#include "tmux_session.h"

namespace {

// The closing total is 800.00 - 33.33 = 766.67, which ACTIVE_FILE carries over, so the two texts
// must be changed together. The amount 33.33 stands in this file alone and lets a test tell from
// the screen which file is shown.
const char* const CLOSED_FILE =
    "2.00  checking.act  checking.act \n"
    "   2   05/01/90   10:00:00\n"
    "\" \"0  \"+\"800.0  \"+\"800.0  \"+\"800.0  \"                   \" \n"
    "\" \"201  \"-\"33.33  \"+\"766.67  \"+\"800.0  \"                   \" \n";

const char* const ACTIVE_FILE =
    "2.00  checking.001  checking.act \n"
    "   2   06/16/90   09:05:07\n"
    "\" \"201  \"+\"0.0  \"+\"766.67  \"+\"800.0  \"Carry-over.        \" \n"
    "\" \"202  \"-\"100.0  \"+\"666.67  \"+\"800.0  \"                   \" \n"
    "\" \"203  \"+\"0.0  \"+\"666.67  \"+\"800.0  \"                   \" \n";

// Starts the program on the two-file series and waits for the register.
void start_on_series(TmuxSession& s, const TempDir& dir) {
    // The files get bare names while the program is given dir.path(), so the test itself must be
    // running in that directory. Both must exist before the program starts.
    write_file("checking.001", crlf(CLOSED_FILE));
    write_file("checking.act", crlf(ACTIVE_FILE));
    ASSERT_TRUE(tmux_start(s, TALVENO_BINARY, dir.path(), "1990-06-15 14:30:00"));
    ASSERT_TRUE(tmux_wait_for(s, "any other key to continue")) << tmux_capture(s);
    tmux_send_keys(s, {"Enter"});
    // Only the active file holds a check of 100.00, so this text proves that its register has
    // replaced the title.
    ASSERT_TRUE(tmux_wait_for(s, "100.00-")) << tmux_capture(s);
}

}  // namespace

TEST(MenuInTerminal, SaveStampsTheFileThenQuitEnds) {
    TempDir dir;
    TmuxSession s;
    start_on_series(s, dir);
    open_menu(s);
    tmux_send_keys(s, {"3"});
    answer(s, "(1) Previous file   (2) Next file   (3) Save   (0) Cancel", "s");
    answer(s, "Are You Sure (y/n)?", "Y");
    std::string saved = read_file("checking.act");
    // The seconds are left out of the match, so a save at any moment within 14:30 passes. The old
    // stamp was 06/16/90 09:05:07 and cannot match.
    EXPECT_NE(saved.find("06/15/90   14:30:"), std::string::npos) << saved;
    EXPECT_TRUE(path_exists("checking.old"));
    quit_through_menu(s, "n");
}

TEST(MenuInTerminal, CancelledSaveWritesNothing) {
    TempDir dir;
    TmuxSession s;
    start_on_series(s, dir);
    open_menu(s);
    tmux_send_keys(s, {"f"});
    answer(s, "(3) Save   (0) Cancel", "3");
    answer(s, "Are You Sure (y/n)?", "n");
    // A completed save leaves checking.old behind, as the test above shows, so its absence means
    // that the save never got that far.
    EXPECT_FALSE(path_exists("checking.old"));
    EXPECT_EQ(read_file("checking.act"), crlf(ACTIVE_FILE));
    quit_through_menu(s, "n");
}

TEST(MenuInTerminal, MovesToThePreviousFileAndBack) {
    TempDir dir;
    TmuxSession s;
    start_on_series(s, dir);
    open_menu(s);
    tmux_send_keys(s, {"3"});
    answer(s, "(1) Previous file", "p");
    answer(s, "Are You Sure (y/n)?", "y");
    answer(s, "Do you wish to save the current version of the file? (Y/N)", "n");
    // Waiting for the closed file's own amount comes first; only then does the absence of 100.00-
    // show that the other register is gone and not merely still being redrawn.
    ASSERT_TRUE(tmux_wait_for(s, "33.33-")) << tmux_capture(s);
    EXPECT_EQ(tmux_capture(s).find("100.00-"), std::string::npos);

    open_menu(s);
    tmux_send_keys(s, {"3"});
    answer(s, "(2) Next file", "N");
    answer(s, "Are You Sure (y/n)?", "y");
    // Leaving a closed file brings a different question from the one for the active file, since a
    // change there would also affect the files after it. With "n" its bytes must stay as they
    // were, which is checked below.
    answer(s, "Do you wish to update the current and subsequent files? (Y/N)", "n");
    ASSERT_TRUE(tmux_wait_for(s, "100.00-")) << tmux_capture(s);
    EXPECT_EQ(read_file("checking.001"), crlf(CLOSED_FILE));
    quit_through_menu(s, "n");
}

TEST(MenuInTerminal, PrintWithNoServerAsksToRetryAndEscapeGivesUp) {
    TempDir dir;
    // A destructor does the clean-up because a failed ASSERT returns from the test at once; the
    // variable would otherwise reach the tests that follow in this process.
    struct ServerUnset {
        ~ServerUnset() { unsetenv("CUPS_SERVER"); }
    } unset_after;
    // CUPS takes a value that starts with a slash as a socket path, and nothing creates this one,
    // so connecting fails. It is set before start_on_series so that it is in place when the
    // program starts.
    setenv("CUPS_SERVER", (dir.path() + "/no-server.sock").c_str(), 1);
    TmuxSession s;
    start_on_series(s, dir);
    open_menu(s);
    tmux_send_keys(s, {"2"});
    answer(s, "(1) Print from hilite   (2) Print full list   (0) Cancel", "2");
    answer(s, "Press G for Go when printer is ready or Escape to cancel.", "G");
    const char* retry =
        "Your printer is not responding.  Either fix and hit G, or hit Escape to cancel.";
    ASSERT_TRUE(tmux_wait_for(s, retry)) << tmux_capture(s);
    // The same question is already on the screen, so waiting for its text alone would succeed
    // before the key had any effect. press waits until the key is read and the program waits
    // again; answer would not fit, as it expects the question to go.
    ASSERT_TRUE(press(s, "g"));  // still no server: the question comes back
    ASSERT_TRUE(tmux_wait_for(s, retry)) << tmux_capture(s);
    answer(s, retry, "Escape");
    std::string screen = tmux_capture(s);
    EXPECT_NE(screen.find("100.00-"), std::string::npos) << screen;
    quit_through_menu(s, "n");
}

namespace {

// The full listing of the active file of the series, on 06/15/90 at 14:30:00.
const std::string SERIES_JOB =
    "\n\n\n\n\n\n"
    "               06/15/90                                  14:30:00\n\n\n"
    "                            *** ACCOUNT  SUMMARY ***\n\n"
    "                                   Total             Balance\n"
    "                    Start:    $    766.67+       $    800.00+\n"
    "                    Last:     $    666.67+       $    800.00+\n"
    "                    High:     $    766.67+       $    800.00+\n"
    "                    Low:      $    666.67+       $    800.00+\n\n"
    "                      Last Balance at  06/16/90   09:05:07\n"
    "                             Number of Entries: 2\n\n\n"
    "\n\n\n    " +
    std::string(72, '*') +
    "\n\n"
    "    Number BAL    checking        total       balance     comments          \n"
    "    0201 |   |       0.00+ |     766.67+ |     800.00+ | Carry-over.        \n"
    "    0202 |   |     100.00- |     666.67+ |     800.00+ |                    \n"
    "    0203 |   |       0.00+ |     666.67+ |     800.00+ |                    \n"
    "\n\n\n\f";

// Declared first in the test, the guard is destroyed last, after the terminal session, and also
// when an ASSERT returns early.
struct CupsGuard {
    PrivateCups cups;
    ~CupsGuard() {
        private_cups_finish(cups);
        unsetenv("CUPS_SERVER");
    }
};

}  // namespace

TEST(MenuInTerminal, PrintFullListReachesTheQueueByteForByte) {
    CupsGuard guard;
    std::string why;
    // The server must be up before start_on_series starts the program that prints to it.
    ASSERT_TRUE(private_cups_start(guard.cups, why)) << why;
    TempDir dir;
    TmuxSession s;
    start_on_series(s, dir);
    open_menu(s);
    tmux_send_keys(s, {"p"});
    answer(s, "(2) Print full list", "2");
    answer(s, "Press G for Go when printer is ready or Escape to cancel.", "g");
    // The expected job ends in \f, the form feed that this answer asks for.
    answer(s, "Press F for form feed to printer, or any other key to continue.", "F");
    std::string job;
    ASSERT_TRUE(private_cups_next_job(guard.cups, job, 20000)) << private_cups_log(guard.cups);
    EXPECT_EQ(job, SERIES_JOB);
    quit_through_menu(s, "n");
}
