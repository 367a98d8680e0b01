// A job of ready-made text: the register's questions and printer test, the
// text cut into pages of the listing's length.
#include <gtest/gtest.h>

#include <string>

#include "console/console.h"
#include "console/headless.h"
#include "print/printer.h"
#include "reports/report.h"
#include "support/memory_printer.h"

namespace {

std::string lines(int from, int to) {
    std::string text;
    for (int i = from; i <= to; ++i) text += "line " + std::to_string(i) + "\n";
    return text;
}

void start(const std::vector<int>& keys) {
    headless_reset();
    headless_push_keys(keys);
    printer_use_memory();
}

TEST(PrintTextReport, PagesOfTheListingsLengthAfterTheTopMargin) {
    start({'g', 'f'});
    print_text_report(lines(1, 60).c_str());
    // Six line ends of the printer test, 50 lines fill the page to 56, then
    // a form feed and the next page's own six.
    EXPECT_EQ(printer_memory(),
              "\n\n\n\n\n\n" + lines(1, 50) + "\f\n\n\n\n\n\n" + lines(51, 60) + "\f");
    EXPECT_EQ(headless_keys_left(), 0);
}

TEST(PrintTextReport, AFullLastPageGetsNoEmptyPageAfterIt) {
    start({'g', 'x'});
    print_text_report(lines(1, 50).c_str());
    EXPECT_EQ(printer_memory(), "\n\n\n\n\n\n" + lines(1, 50));
}

TEST(PrintTextReport, EscapeAtTheReadyQuestionPrintsNothing) {
    start({CODE_ESCAPE});
    print_text_report("text\n");
    EXPECT_EQ(printer_memory(), "");
    EXPECT_EQ(printer_memory_jobs(), 0);
}

TEST(PrintTextReport, APrinterThatDoesNotAnswerIsAskedAgain) {
    start({'g', 'g', 'x'});
    printer_memory_fail_opens(1);
    print_text_report("text\n");
    EXPECT_EQ(printer_memory(), "\n\n\n\n\n\ntext\n");
    EXPECT_EQ(headless_keys_left(), 0);
    start({'g', CODE_ESCAPE});
    printer_memory_fail_opens(1);
    print_text_report("text\n");
    EXPECT_EQ(printer_memory(), "");
}

}  // namespace
