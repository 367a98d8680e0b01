/*
 * Checks how print jobs behave with a memory printer, with CUPS but no server, with no backend,
 * and with a backend that fails midway. A flush or close passes written text to the chosen
 * backend; an open job is then handed over on close or dropped on cancel. An error stays set until
 * a later open succeeds. The backend choice is global, so tests that pick another one return to
 * the memory printer at the end.
 */
#include "print/printer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "print/printer_cups.h"
#include "support/memory_printer.h"
#include "support/test_support.h"

TEST(PrinterMemory, OnlyAClosedJobReachesThePrinter) {
    printer_use_memory();
    printer_open_job();
    EXPECT_FALSE(printer_error());
    printer_write("%d %s|", 42, "abc");
    printer_flush();
    EXPECT_EQ(printer_memory(), "");
    printer_write("tail");  // held back until the close
    printer_close_job();
    EXPECT_EQ(printer_memory(), "42 abc|tail");

    printer_open_job();
    printer_write("dropped");
    printer_flush();
    printer_cancel_job();
    EXPECT_EQ(printer_memory(), "42 abc|tail");
}

// All 5002 characters must survive formatting without being cut.
TEST(PrinterMemory, LongWritesArriveWhole) {
    printer_use_memory();
    std::string big(5000, 'x');
    printer_write("<%s>", big.c_str());
    printer_flush();
    EXPECT_EQ(printer_memory(), "<" + big + ">");
}

// Just one open is made to fail, so the second clears the error. The text written in between is
// dropped, not kept for the new job.
TEST(PrinterMemory, FailedOpenSetsTheErrorUntilTheNextOpen) {
    printer_use_memory();
    printer_memory_fail_opens(1);
    printer_open_job();
    EXPECT_TRUE(printer_error());
    printer_write("lost");
    printer_flush();
    EXPECT_TRUE(printer_error());
    printer_open_job();
    EXPECT_FALSE(printer_error());
    printer_close_job();
    EXPECT_EQ(printer_memory(), "");
}

TEST(PrinterCups, NoServerSetsTheErrorAndSendsNothing) {
    TempDir dir;
    // No socket exists at this path in a new directory, so connecting fails whatever server the
    // machine runs.
    setenv("CUPS_SERVER", (dir.path() + "/no-such.sock").c_str(), 1);
    printer_use_cups();
    printer_open_job();
    EXPECT_TRUE(printer_error());
    printer_write("\n\n\n\n\n\n");
    printer_flush();
    EXPECT_TRUE(printer_error());
    printer_cancel_job();
    printer_use_memory();
}

TEST(PrinterStream, NoBackendIsAPrinterThatDoesNotRespond) {
    printer_use(nullptr);
    printer_open_job();
    EXPECT_TRUE(printer_error());
    printer_write("x");
    printer_flush();
    EXPECT_TRUE(printer_error());
    printer_close_job();
    printer_use_memory();
}

namespace {

// A spooler that takes the first piece of text and fails on the second.
std::string taken;
int sends = 0;
bool finished = false;
bool cancelled = false;
const PrinterBackend FAILS_SECOND_SEND = {
    [] { return true; },
    [](const char* bytes, size_t size) {
        // The failed call is counted too, so two sends with one piece taken mean that the third
        // write never got here.
        if (++sends > 1) return false;
        taken.append(bytes, size);
        return true;
    },
    [] { return finished = true; },
    [] { cancelled = true; },
    [] { return static_cast<int>(PRINT_DONE); },
    nullptr,
};

}  // namespace

TEST(PrinterStream, AJobThatLostTextIsAbandonedNotPrintedShort) {
    printer_use(&FAILS_SECOND_SEND);
    printer_open_job();
    cancelled = false;  // opening abandons whatever came before
    printer_write("first");
    printer_flush();
    EXPECT_FALSE(printer_error());
    printer_write("second");
    printer_flush();
    EXPECT_TRUE(printer_error());
    printer_write("third");
    printer_close_job();
    EXPECT_EQ(taken, "first");
    EXPECT_EQ(sends, 2);  // nothing more is passed on after the failure
    EXPECT_FALSE(finished);
    EXPECT_TRUE(cancelled);
    printer_use_memory();
}
