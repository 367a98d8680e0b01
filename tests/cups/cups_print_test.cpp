// The print job through a real CUPS server: a private cupsd with a raw
// queue whose socket:// device is the test's listener.
#include <gtest/gtest.h>

#include <string>

#include "console/console.h"
#include "console/headless.h"
#include "cups/private_cups.h"
#include "print/printer.h"
#include "print/printer_cups.h"
#include "print/report.h"
#include "print/small_register.h"
#include "support/memory_printer.h"
#include "support/test_support.h"

namespace {

PrivateCups cups;

// Attempts to open a job in the current test.
int attempts = 0;
bool restarted = false;
// Brings the server back when the user presses G at the retry question.
void restart_on_second_attempt(int) {
    if (++attempts == 2) restarted = private_cups_start_server(cups);
}
void count_attempts(int) {
    ++attempts;
}

class CupsPrint : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        std::string why;
        ASSERT_TRUE(private_cups_start(cups, why)) << why;
    }
    static void TearDownTestSuite() { private_cups_finish(cups); }
    void SetUp() override {
        if (cups.pid <= 0) {
            ASSERT_TRUE(private_cups_start_server(cups)) << private_cups_log(cups);
        }
        load_small_register();
        headless_reset();
        attempts = 0;
        restarted = false;
        printer_use_cups();
        printer_on_open(count_attempts);
    }
};

}  // namespace

TEST_F(CupsPrint, TheQueueReceivesExactlyTheJob) {
    headless_push_keys({'g', 'f'});
    print_report(0);
    EXPECT_FALSE(printer_error());
    std::string job;
    ASSERT_TRUE(private_cups_next_job(cups, job, 20000)) << private_cups_log(cups);
    EXPECT_EQ(job, fixture("print_small_job.txt"));
    EXPECT_EQ(attempts, 1);
    EXPECT_EQ(headless_keys_left(), 0);
}

TEST_F(CupsPrint, EscapeAtTheReadyQuestionSendsNoJob) {
    headless_push_keys({CODE_ESCAPE});
    print_report(0);
    EXPECT_EQ(attempts, 0);
    std::string job;
    EXPECT_FALSE(private_cups_next_job(cups, job, 1500));
}

TEST_F(CupsPrint, QueueNotAcceptingJobsAsksToRetryAndEscapePrintsNothing) {
    ASSERT_EQ(private_cups_run({"/usr/sbin/cupsreject", PRIVATE_QUEUE}), 0);
    headless_push_keys({'g', CODE_ESCAPE});
    print_report(0);
    ASSERT_EQ(private_cups_run({"/usr/sbin/cupsaccept", PRIVATE_QUEUE}), 0);
    EXPECT_EQ(attempts, 1);
    EXPECT_EQ(headless_keys_left(), 0);  // the Escape went to the retry question
    std::string job;
    EXPECT_FALSE(private_cups_next_job(cups, job, 1500));
}

TEST_F(CupsPrint, StoppedServerAsksToRetryAndGoPrintsOnceItIsBack) {
    private_cups_stop_server(cups);
    printer_on_open(restart_on_second_attempt);
    headless_push_keys({'g', 'g', 'f'});
    print_report(0);
    EXPECT_TRUE(restarted) << private_cups_log(cups);
    EXPECT_EQ(attempts, 2);
    EXPECT_EQ(headless_keys_left(), 0);
    std::string job;
    ASSERT_TRUE(private_cups_next_job(cups, job, 20000)) << private_cups_log(cups);
    EXPECT_EQ(job, fixture("print_small_job.txt"));
}
