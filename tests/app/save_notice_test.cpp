// How a save that did not simply work is told on the prompt line, and what a
// quit without saving ends with afterwards.
#include "app/save_notice.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "console/console.h"
#include "console/headless.h"
#include "files/save.h"
#include "files/transaction.h"
#include "support/child_run.h"
#include "support/test_support.h"

namespace {

TEST(SaveNotice, TheLineNamesTheFileAndTheReason) {
    struct Case {
        int result;
        const char* file;
        int error;
        const char* line;  // on row 25; empty: nothing told
        int quit_status;
    } cases[] = {
        {SAVE_FAILED, "checking.002", ENOSPC, "Not saved: checking.002: the disk is full.", 16},
        {SAVE_FAILED, "checking.act", EROFS, "Not saved: checking.act: the disk is read-only.", 16},
        {SAVE_FAILED, "checking.act", EACCES, "Not saved: checking.act: permission denied.", 16},
        // The link changed to lead elsewhere since the account was opened.
        {SAVE_FAILED, "checking.act", WRITE_ERROR_NOT_OPENED,
         "Not saved: checking.act: it is not the file opened.", 16},
        {SAVE_FAILED, "checking.act", EWOULDBLOCK,
         "Not saved: checking.act: another command is reading it.", 16},
        // A name from a damaged file is shown with '?' for what would act.
        {SAVE_FAILED, "che\bck\n", ENOSPC, "Not saved: che?ck?: the disk is full.", 16},
        {SAVE_NOT_DURABLE, "checking.act", EIO,
         "checking.act saved, but the save may not be durable.", 0},
        {SAVE_OK, "checking.act", 0, "", 0},
    };
    console_start_headless();
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // The line as it waits for its key: the keys run out there (97).
        ChildEnd shown = run_child(
            [&] {
                headless_reset();
                headless_dump_on_exit("screen");
                write_problem = WriteProblem{c.file, c.error};
                report_save_result(c.result);
                _exit(0);
            },
            10, false);
        if (c.line[0] != '\0') {
            EXPECT_EQ(shown.status, 97) << "the message did not wait for a key";
            std::string screen = read_file("screen");
            std::string row = screen.substr(24 * 81, 80);
            EXPECT_NE(row.find(c.line), std::string::npos) << row;
        } else {
            EXPECT_EQ(shown.status, 0);
        }
        // The key taken, the line is gone; the quit's status follows the result.
        headless_reset();
        headless_type("x");
        last_save_failed = c.result == SAVE_OK;  // each result sets it anew
        write_problem = WriteProblem{c.file, c.error};
        report_save_result(c.result);
        EXPECT_EQ(headless_keys_left(), c.line[0] != '\0' ? 0 : 1);
        EXPECT_EQ(quit_status(), c.quit_status);
    }
}

// A change left partly in place ends the run: the next start completes it.
TEST(SaveNotice, AChangeLeftPartlyInPlaceEndsTheRun) {
    console_start_headless();
    headless_reset();
    write_problem = WriteProblem{"checking.002", EIO};
    EXPECT_EXIT(report_save_result(SAVE_UNFINISHED), ::testing::ExitedWithCode(16),
                "File checking.002 could not be put in place \\(the disk reported an error\\); the "
                "save will be finished at the next start");
}

}  // namespace
