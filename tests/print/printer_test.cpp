#include "print/printer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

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

TEST(PrinterMemory, LongWritesArriveWhole) {
    printer_use_memory();
    std::string big(5000, 'x');
    printer_write("<%s>", big.c_str());
    printer_flush();
    EXPECT_EQ(printer_memory(), "<" + big + ">");
}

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
