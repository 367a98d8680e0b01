// The print job through a real CUPS server: a private cupsd with a raw
// queue whose socket:// device is the test's listener.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/clock.h"
#include "console/console.h"
#include "console/headless.h"
#include "cups/pdf_pages.h"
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

namespace {

// An active file of the given number of transactions, each numbered after
// its row, so that the listing runs over pages.
void load_numbered_register(int rows) {
    clear_register();
    is_active_file = 1;
    reg.entry_count = static_cast<uint16_t>(rows + 1);
    for (int i = 0; i <= rows + 1; ++i) {
        char comment[20];
        std::snprintf(comment, sizeof comment, "Row %d", i);
        set_row(i, static_cast<uint16_t>(i), i % 3 == 0 ? 'O' : ' ', make_money('-', 12, 5),
                make_money('+', static_cast<uint32_t>(1000 - i), 95),
                make_money('+', static_cast<uint32_t>(1000 - 2 * i), 5), comment);
    }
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
