// The print job through a real CUPS server: a private cupsd with a raw
// queue whose socket:// device is the test's listener, queues that make PDF,
// and a device that refuses connections until the test brings it back.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "console/clock.h"
#include "console/console.h"
#include "console/headless.h"
#include "cups/pdf_pages.h"
#include "cups/private_cups.h"
#include "print/printer.h"
#include "print/printer_cups.h"
#include "reports/report.h"
#include "reports/small_register.h"
#include "support/child_run.h"
#include "support/memory_printer.h"
#include "support/register_builder.h"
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
        // A user whose language is not English: the spooler's messages about
        // the device must still be read right.
        setenv("LANG", "de_DE.UTF-8", 1);
        setenv("LC_ALL", "de_DE.UTF-8", 1);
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
    std::vector<std::string> before;
    ASSERT_TRUE(private_cups_jobs_before_marker(cups, PRIVATE_QUEUE, before, 20000))
        << private_cups_log(cups);
    EXPECT_TRUE(before.empty());
}

TEST_F(CupsPrint, QueueNotAcceptingJobsAsksToRetryAndEscapePrintsNothing) {
    ASSERT_EQ(private_cups_run({"/usr/sbin/cupsreject", PRIVATE_QUEUE}), 0);
    headless_push_keys({'g', CODE_ESCAPE});
    print_report(0);
    ASSERT_EQ(private_cups_run({"/usr/sbin/cupsaccept", PRIVATE_QUEUE}), 0);
    EXPECT_EQ(attempts, 1);
    EXPECT_EQ(headless_keys_left(), 0);  // the Escape went to the retry question
    std::vector<std::string> before;
    ASSERT_TRUE(private_cups_jobs_before_marker(cups, PRIVATE_QUEUE, before, 20000))
        << private_cups_log(cups);
    EXPECT_TRUE(before.empty());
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

namespace {

// An active file of the given number of transactions, each numbered after
// its row, so that the listing runs over pages.
void load_numbered_register(int rows) {
    TestRegister wanted;
    for (int i = 0; i <= rows + 1; ++i)
        wanted.rows.push_back({static_cast<uint16_t>(i), i % 3 == 0 ? 'O' : ' ',
                               make_money('-', 12, 5), "Row " + std::to_string(i)});
    build_register(wanted);
}

struct PaperCase {
    const char* queue;
    const char* paper;  // the queue's default paper
    const char* size;   // its size in points, as pdfinfo gives it
    int rows;           // transactions; 0: the small register
    size_t pages;       // pages of the listing
};

}  // namespace

// A queue with a driver: the spooler runs the text through texttopdf on the
// queue's own paper, and every page the program laid out must come out as
// one PDF page holding the same lines in the same columns.
TEST_F(CupsPrint, FilteredQueueKeepsEachListingPageOnOnePdfPageInItsColumns) {
    const PaperCase cases[] = {
        {"talveno_letter", "Letter", "612x792", 0, 1},
        {"talveno_letter", "Letter", "612x792", 100, 3},
        {"talveno_a4", "A4", "595x842", 0, 1},
        {"talveno_a4", "A4", "595x842", 100, 3},
    };
    // The text area the job options ask for: 18 points from the top left,
    // 10 characters and 6 lines to the inch.
    const PdfGrid grid = {18, 18, 7.2, 12};
    ASSERT_TRUE(private_cups_add_pdf_queue(cups, "talveno_letter", "Letter"))
        << private_cups_log(cups);
    ASSERT_TRUE(private_cups_add_pdf_queue(cups, "talveno_a4", "A4")) << private_cups_log(cups);
    TempDir dir;
    for (const PaperCase& c : cases) {
        SCOPED_TRACE(std::string(c.paper) + ", " + std::to_string(c.rows) + " rows");
        if (c.rows == 0) {
            load_small_register();
        } else {
            load_numbered_register(c.rows);
        }
        clock_fix("06/15/90", "14:30:00");
        headless_reset();
        headless_push_keys({'g', 'f'});
        printer_use_memory();
        print_report(0);
        std::string laid_out = printer_memory();
        std::vector<PdfPage> expected = text_job_pages(laid_out);
        ASSERT_EQ(expected.size(), c.pages);

        printer_use_cups();
        setenv("PRINTER", c.queue, 1);
        headless_push_keys({'g', 'f'});
        print_report(0);
        unsetenv("PRINTER");
        EXPECT_FALSE(printer_error());
        EXPECT_EQ(headless_keys_left(), 0);
        std::string pdf;
        ASSERT_TRUE(private_cups_next_job(cups, pdf, 20000)) << private_cups_log(cups);
        std::string path = dir.path() + "/" + c.paper + std::to_string(c.rows) + ".pdf";
        write_file(path, pdf);

        std::vector<std::string> sizes;
        std::string why;
        ASSERT_TRUE(pdf_page_sizes(path, sizes, why)) << why;
        EXPECT_EQ(sizes, std::vector<std::string>(c.pages, c.size));
        std::vector<PdfPage> printed;
        ASSERT_TRUE(pdf_read_pages(path, grid, printed, why)) << why;
        ASSERT_EQ(printed.size(), expected.size());
        for (size_t p = 0; p < expected.size(); ++p)
            EXPECT_EQ(printed[p], expected[p]) << "page " << p + 1;
    }
    clock_fix("", "");
}

namespace {

// How the printer fails to take a job, and how the test mends it.
enum Trouble { QUEUE_DISABLED, QUEUE_HOLDING, QUEUE_REJECTING, DEVICE_REFUSING };

const char* const DEVICE_QUEUE = "talveno_device";

Trouble trouble = QUEUE_DISABLED;
bool mended = false;
int watches = 0;

const char* trouble_queue() {
    return trouble == DEVICE_REFUSING ? DEVICE_QUEUE : PRIVATE_QUEUE;
}

bool make_trouble() {
    switch (trouble) {
        case QUEUE_DISABLED:
            return private_cups_run({"/usr/sbin/cupsdisable", PRIVATE_QUEUE}) == 0;
        case QUEUE_HOLDING:  // every job is held until released, the queue stays enabled
            return private_cups_run({LPADMIN_PROGRAM, "-p", PRIVATE_QUEUE, "-o",
                                     "job-hold-until-default=indefinite"}) == 0;
        case QUEUE_REJECTING:
            return private_cups_run({"/usr/sbin/cupsreject", PRIVATE_QUEUE}) == 0;
        case DEVICE_REFUSING:
            return private_cups_add_refusing_queue(cups, DEVICE_QUEUE);
    }
    return false;
}

// Mends the trouble and, where a job waits for it, waits until the spooler
// has printed it, so that the next look at the job finds it done.
void mend_trouble() {
    switch (trouble) {
        case QUEUE_DISABLED:
            mended = private_cups_run({"/usr/sbin/cupsenable", PRIVATE_QUEUE}) == 0 &&
                     private_cups_wait_idle(PRIVATE_QUEUE, 60000);
            break;
        case QUEUE_HOLDING:
            mended = private_cups_run({LPADMIN_PROGRAM, "-p", PRIVATE_QUEUE, "-o",
                                       "job-hold-until-default=no-hold"}) == 0 &&
                     private_cups_release_held(PRIVATE_QUEUE) &&
                     private_cups_wait_idle(PRIVATE_QUEUE, 60000);
            break;
        case QUEUE_REJECTING:
            mended = private_cups_run({"/usr/sbin/cupsaccept", PRIVATE_QUEUE}) == 0;
            break;
        case DEVICE_REFUSING:
            mended = private_cups_device_back(cups) && private_cups_wait_idle(DEVICE_QUEUE, 60000);
            break;
    }
}

// The user mends the printer and then presses G at the retry question: a
// rejecting queue refuses the opening of the job, the others leave the sent
// job waiting, so the question comes at the second opening or watch.
void mend_at_second_open(int attempt) {
    attempts = attempt;
    if (attempt == 2 && trouble == QUEUE_REJECTING) mend_trouble();
}
void mend_at_second_watch(int watch) {
    watches = watch;
    if (watch == 2 && trouble != QUEUE_REJECTING) mend_trouble();
}

struct TroubleCase {
    const char* name;
    Trouble trouble;
    std::vector<int> keys;
    int attempts;  // openings of a job
    int watches;   // looks at the sent job
};

}  // namespace

// Whatever was wrong, G once the printer is back prints exactly one copy:
// the device receives the job once and the queue ends with that one job.
TEST_F(CupsPrint, PrinterThatDoesNotTakeTheJobAsksToRetryAndGoPrintsOneCopyOnceBack) {
    const TroubleCase cases[] = {
        {"disabled queue", QUEUE_DISABLED, {'g', 'f', 'g'}, 1, 2},
        {"queue holding new jobs", QUEUE_HOLDING, {'g', 'f', 'g'}, 1, 2},
        {"rejecting queue", QUEUE_REJECTING, {'g', 'g', 'f'}, 2, 1},
        {"device refusing connections", DEVICE_REFUSING, {'g', 'f', 'g'}, 1, 2},
    };
    for (const TroubleCase& c : cases) {
        SCOPED_TRACE(c.name);
        trouble = c.trouble;
        mended = false;
        attempts = 0;  // counted afresh: a count left from the case before could pass
        watches = 0;
        ASSERT_TRUE(make_trouble()) << private_cups_log(cups);
        int jobs_before = private_cups_job_count(trouble_queue(), "completed");
        setenv("PRINTER", trouble_queue(), 1);
        headless_reset();
        headless_push_keys(c.keys);
        printer_on_open(mend_at_second_open);
        printer_on_watch(mend_at_second_watch);
        print_report(0);
        unsetenv("PRINTER");
        EXPECT_TRUE(mended) << private_cups_log(cups);
        EXPECT_EQ(headless_keys_left(), 0);  // one key answered the retry question
        EXPECT_EQ(attempts, c.attempts);
        EXPECT_EQ(watches, c.watches);
        EXPECT_EQ(headless_row(25), std::string(80, ' '));
        std::vector<std::string> printed;
        ASSERT_TRUE(private_cups_jobs_before_marker(cups, trouble_queue(), printed, 20000))
            << private_cups_log(cups);
        EXPECT_EQ(printed, std::vector<std::string>{fixture("print_small_job.txt")});
        EXPECT_EQ(private_cups_job_count(trouble_queue(), "completed"), jobs_before + 2)
            << "the job and the marker, nothing more";
    }
}

// Escape at the question cancels the waiting job: the queue keeps no job,
// and once the printer is back nothing of it prints.
TEST_F(CupsPrint, EscapeAtTheQuestionLeavesNoJobAndNothingPrintsLater) {
    for (Trouble t : {QUEUE_DISABLED, QUEUE_HOLDING, DEVICE_REFUSING}) {
        trouble = t;
        watches = 0;
        SCOPED_TRACE(trouble_queue());
        ASSERT_TRUE(make_trouble()) << private_cups_log(cups);
        setenv("PRINTER", trouble_queue(), 1);
        headless_reset();
        headless_push_keys({'g', 'f', CODE_ESCAPE});
        printer_on_watch(mend_at_second_watch);
        print_report(0);
        unsetenv("PRINTER");
        EXPECT_EQ(headless_keys_left(), 0);
        EXPECT_EQ(watches, 1);
        EXPECT_TRUE(private_cups_wait_idle(trouble_queue(), 10000)) << private_cups_log(cups);
        mend_trouble();
        ASSERT_TRUE(mended) << private_cups_log(cups);
        std::vector<std::string> printed;
        ASSERT_TRUE(private_cups_jobs_before_marker(cups, trouble_queue(), printed, 20000))
            << private_cups_log(cups);
        EXPECT_TRUE(printed.empty()) << printed.size() << " jobs printed after Escape";
    }
}

// An IPP printer that refuses connections leaves the job processing, as a
// socket device does: the question comes, and Escape cancels the job.
TEST_F(CupsPrint, IppDeviceRefusingConnectionsAsksToRetryAndEscapeCancelsTheJob) {
    const char* queue = "talveno_ipp";
    ASSERT_TRUE(private_cups_add_refusing_queue(cups, queue, "ipp")) << private_cups_log(cups);
    setenv("PRINTER", queue, 1);
    headless_push_keys({'g', 'f', CODE_ESCAPE});
    watches = 0;
    printer_on_watch([](int watch) { watches = watch; });
    print_report(0);
    unsetenv("PRINTER");
    EXPECT_EQ(headless_keys_left(), 0);  // the Escape answered the question
    EXPECT_EQ(watches, 1);
    EXPECT_TRUE(private_cups_wait_idle(queue, 10000)) << private_cups_log(cups);
    EXPECT_EQ(private_cups_job_count(queue, "completed"), 1);  // the cancelled job
}

// What a backend says while it cannot reach the device (switched off, busy,
// unplugged, not found) gives the question, and Escape cancels the job; a
// device that is being sent the job counts as printed.
TEST_F(CupsPrint, WhatTheBackendSaysOfTheDeviceDecidesWhetherTheJobWasTaken) {
    struct Case {
        const char* message;
        bool asks;
    };
    const Case cases[] = {
        {"The printer is unreachable at this time.", true},
        {"The printer is not responding.", true},
        {"The printer is in use.", true},
        {"The printer is not connected.", true},
        {"Waiting for printer to become available.", true},
        {"Unable to locate printer \"office.local\".", true},
        {"Sending data to printer.", false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        std::string queue = "talveno_stuck" + std::to_string(++n);
        private_cups_write(cups.dir + "/stuck/" + queue, c.message);
        ASSERT_EQ(private_cups_run({LPADMIN_PROGRAM, "-p", queue, "-v", "stuck:/" + queue, "-E"}),
                  0)
            << private_cups_log(cups);
        setenv("PRINTER", queue.c_str(), 1);
        headless_reset();
        headless_push_keys({'g', 'f', CODE_ESCAPE});
        watches = 0;
        printer_on_watch([](int watch) { watches = watch; });
        print_report(0);
        unsetenv("PRINTER");
        EXPECT_EQ(watches, 1);
        // Escape answers the question; with none it is left over.
        EXPECT_EQ(headless_keys_left(), c.asks ? 0 : 1);
        EXPECT_EQ(private_cups_job_count(queue, "not-completed"), c.asks ? 0 : 1);
        EXPECT_EQ(private_cups_run({LPADMIN_PROGRAM, "-x", queue}), 0);  // ends a job left
    }
}

// A job the spooler aborted (the device failed it) gives the question, and
// G sends it once more as a fresh job; Escape then leaves no job behind.
TEST_F(CupsPrint, AbortedJobAsksToRetryAndGoSendsItAsAFreshJob) {
    const char* queue = "talveno_failing";
    ASSERT_EQ(private_cups_run({LPADMIN_PROGRAM, "-p", queue, "-v", "fail:/", "-o",
                                "printer-error-policy=abort-job", "-E"}),
              0)
        << private_cups_log(cups);
    setenv("PRINTER", queue, 1);
    headless_push_keys({'g', 'f', 'g', CODE_ESCAPE});
    watches = 0;
    printer_on_watch([](int watch) { watches = watch; });
    print_report(0);
    unsetenv("PRINTER");
    EXPECT_EQ(headless_keys_left(), 0);  // G and Escape answered the question
    EXPECT_EQ(watches, 2);
    EXPECT_EQ(attempts, 2);  // the first job and the fresh one
    EXPECT_EQ(private_cups_job_count(queue, "not-completed"), 0);
    EXPECT_EQ(private_cups_job_count(queue, "completed"), 2) << "both aborted, nothing more";
}

namespace {

std::string broken_queue;
bool device_mended = false;

// The user mends the device and presses G: the device answers from then on
// (the queue's device becomes the test's listener), whatever the program
// does next at the key, a fresh job or a look at the old one.
void mend_device_at_go() {
    if (device_mended) return;
    std::string uri = "socket://127.0.0.1:" + std::to_string(cups.port);
    device_mended = private_cups_run({LPADMIN_PROGRAM, "-p", broken_queue, "-v", uri}) == 0;
}

}  // namespace

// A device that failed the job: under the retry-job policy (Debian's) the
// spooler holds the job and would send it again only minutes later; under
// stop-printer (CUPS' own default) it stops the queue. G once the device is
// back prints exactly one copy at once.
TEST_F(CupsPrint, JobTheDeviceFailedPrintsOneCopyAtOnceWhenGoFindsTheDeviceBack) {
    for (const char* policy : {"retry-job", "stop-printer"}) {
        SCOPED_TRACE(policy);
        broken_queue = std::string("talveno_broken_") + (policy[0] == 'r' ? "retry" : "stop");
        ASSERT_EQ(private_cups_run({LPADMIN_PROGRAM, "-p", broken_queue, "-v", "fail:/", "-o",
                                    std::string("printer-error-policy=") + policy, "-E"}),
                  0)
            << private_cups_log(cups);
        setenv("PRINTER", broken_queue.c_str(), 1);
        device_mended = false;
        headless_reset();
        headless_push_keys({'g', 'f', 'g'});
        printer_on_open([](int attempt) {
            attempts = attempt;
            if (attempt == 2) mend_device_at_go();
        });
        watches = 0;
        printer_on_watch([](int watch) {
            watches = watch;
            if (watch == 2) mend_device_at_go();
        });
        print_report(0);
        unsetenv("PRINTER");
        EXPECT_TRUE(device_mended) << private_cups_log(cups);
        EXPECT_EQ(headless_keys_left(), 0);  // one G answered the one question
        EXPECT_EQ(headless_row(25), std::string(80, ' '));
        EXPECT_EQ(watches, 2);
        EXPECT_EQ(attempts, 1);  // the failed job itself prints, no second job
        std::vector<std::string> printed;
        ASSERT_TRUE(private_cups_jobs_before_marker(cups, broken_queue, printed, 20000))
            << private_cups_log(cups);
        EXPECT_EQ(printed, std::vector<std::string>{fixture("print_small_job.txt")});
        EXPECT_EQ(private_cups_job_count(broken_queue, "not-completed"), 0);
        EXPECT_EQ(private_cups_job_count(broken_queue, "completed"), 2)
            << "the job and the marker, nothing more";
    }
}

namespace {

// A server that takes connections and never says a word.
struct SilentServer {
    std::string path;
    int fd = -1;
    int wake[2] = {-1, -1};
    std::thread worker;
    std::vector<int> held;  // the worker's
    std::atomic<int> accepted{0};

    bool start(const std::string& dir) {
        path = dir + "/silent.sock";
        fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
        if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            listen(fd, 8) != 0 || pipe(wake) != 0)
            return false;
        worker = std::thread([this] {
            for (;;) {
                pollfd fds[2] = {{fd, POLLIN, 0}, {wake[0], POLLIN, 0}};
                if (poll(fds, 2, -1) < 0) continue;
                if (fds[1].revents) return;
                int client = accept(fd, nullptr, nullptr);
                if (client < 0) continue;
                held.push_back(client);  // read nothing, answer nothing
                ++accepted;
            }
        });
        return true;
    }
    ~SilentServer() {
        if (worker.joinable() && write(wake[1], "x", 1) == 1) worker.join();
        for (int client : held) close(client);
        for (int f : {fd, wake[0], wake[1]})
            if (f >= 0) close(f);
    }
};

}  // namespace

// A server that accepts and never answers gives the retry question, each
// time, within ten seconds of the key: the child is killed at ten seconds.
TEST(CupsSilentServer, ServerThatNeverAnswersGivesTheQuestionWithinTenSeconds) {
    TempDir dir;
    SilentServer silent;
    ASSERT_TRUE(silent.start(dir.path()));
    ChildEnd end = run_child(
        [&] {
            setenv("CUPS_SERVER", silent.path.c_str(), 1);
            load_small_register();
            headless_reset();
            headless_push_keys({'g', CODE_ESCAPE});
            printer_use_cups();
            print_report(0);
            // Escape answered the retry question, and the job gave up.
            if (headless_keys_left() != 0 || !printer_error()) _exit(3);
        },
        10, true);
    EXPECT_EQ(end.status, 0) << "status 1014 is the alarm: frozen\n" << end.err;
    EXPECT_GE(silent.accepted.load(), 1);  // the program did reach the server
}
