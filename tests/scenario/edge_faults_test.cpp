// Faults at the edges of the register, each through the whole program
// headless: a print right after a mark, a stored figure wider than the
// field, five-digit check numbers, and where the fatal messages stand.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/scenario.h"
#include "support/test_support.h"

namespace {

const char* const OPENING_500 = "\"+\"500.0";

}  // namespace

// A stored amount of more dollar digits than the field holds (only a file
// holds one) is edited from the digits typed alone: the row and the "Are
// You Sure" question show what y then stores, never the stored leading
// digits in front of the typed ones.
TEST(EdgeFaults, WideStoredAmountIsEditedFromTheTypedDigitsAlone) {
    struct Case {
        const char* amount;  // as stored
        const char* keys;    // from the start, up to the question
        const char* shown;   // the amount's cells 22..36 of the row at the question
        const char* stored;  // the row's start in the file after y, save and quit
    } const cases[] = {
        {"\"+\"2000000000.0", "x{UP}7+", "          7.00+", "\" \"0  \"+\"7.0  "},
        {"\"-\"20000000.0", "x{UP}7{ENTER}", "          7.00-", "\" \"101  \"-\"7.0  "},
        {"\"-\"20000000.0", "x{UP}{BS}{ENTER}", "           .00-", "\" \"101  \"-\"0.0  "},
        {"\"-\"20000000.0", "x{UP}{CTRLBS}45{ENTER}", "         45.00-", "\" \"101  \"-\"45.0  "},
        {"\"+\"2000000000.0", "x{UP}.25+", " 2000000000.25+", "\" \"0  \"+\"2000000000.25  "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        SCOPED_TRACE(c.amount);
        const std::string rows = entry_text(' ', 0, OPENING_500, OPENING_500, OPENING_500) +
                                 entry_text(' ', 101, c.amount, "\"+\"0.0", OPENING_500) +
                                 entry_text(' ', 102, "\"-\"0.0", "\"+\"0.0", OPENING_500);
        const std::map<std::string, std::string> files = {
            {"checking.act", file_with_header("checking.act", "checking.act", 2, rows)}};
        ScenarioResult asked = run_files_and_keys(files, c.keys);
        ASSERT_TRUE(asked.exited) << asked.error_output;
        EXPECT_NE(asked.ascii_row(25).find("Are You Sure"), std::string::npos)
            << asked.ascii_screen();
        EXPECT_EQ(asked.cells(7, 21, 36), std::string(" ") + c.shown) << asked.ascii_screen();

        ScenarioResult r = run_files_and_keys(files, std::string(c.keys) + "y{ESC}qyy");
        ASSERT_TRUE(r.exited) << r.error_output;
        EXPECT_EQ(r.exit_status, 0) << r.error_output;
        ASSERT_TRUE(r.files.count("checking.act"));
        EXPECT_NE(r.files.at("checking.act").find(c.stored), std::string::npos)
            << r.files.at("checking.act");
    }
}

// Check numbers go on past 9999 to five digits; a row whose number is
// redrawn shows the whole new number, and nothing of a wider old one.
TEST(EdgeFaults, CheckNumbersRedrawnFromFiveDigitsShowNoStaleDigit) {
    struct Case {
        unsigned first;          // of the four checks, numbered on (the last the new-entry row)
        const char* keys;        // from the first check
        const char* numbers[3];  // cells 6..10 of the rows of the other three, after the keys
    } const cases[] = {
        {9990, "{ESC}19999y{ESC}10001y", {"0002 ", "0003 ", "0004 "}},  // Change Number twice
        {9998, "5+y", {"9998 ", "9999 ", "10000"}},                     // a deposit closes the gap
        {9997, "{ESC}19999y", {"10000", "10001", "10002"}},
        {9990, "{LEFT}9999y{LEFT}0001y", {"0002 ", "0003 ", "0004 "}},  // Left twice
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        std::string rows = entry_text(' ', 0, OPENING_500, OPENING_500, OPENING_500);
        for (unsigned k = 0; k < 4; ++k)
            rows += entry_text(' ', c.first + k, k < 3 ? "\"-\"1.0" : "\"-\"0.0", "\"+\"497.0",
                               OPENING_500);
        ScenarioResult r = run_files_and_keys(
            {{"checking.act", file_with_header("checking.act", "checking.act", 4, rows)}},
            std::string("x{UP}{UP}{UP}") + c.keys);
        ASSERT_TRUE(r.exited) << r.error_output;
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(r.cells(8 + k, 6, 10), c.numbers[k]) << k << "\n" << r.ascii_screen();
    }
}

// A file that ends after its count holds no date or time: the header
// shows its own separators, as before any file was read, not a colon alone
// in blanks.
TEST(EdgeFaults, FileWithoutADateShowsTheHeadersSeparators) {
    const std::string rows = entry_text(' ', 0, OPENING_500, OPENING_500, OPENING_500) +
                             entry_text(' ', 101, "\"-\"0.0", OPENING_500, OPENING_500);
    struct Case {
        std::string after_line1;
        const char* shown;  // row 2, columns 3 to 22
    } const cases[] = {
        {"   0\r\n", "Last:   /  /     :  "},
        {"   0", "Last:   /  /     :  "},
        {"   1   06/15/90   14:30:00\r\n" + rows, "Last: 06/15/90 14:30"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.after_line1);
        std::string file = "2.00  checking.act  checking.act \r\n" + c.after_line1;
        ScenarioResult r = run_files_and_keys({{"checking.act", file}}, "x");
        ASSERT_TRUE(r.exited) << r.error_output;
        EXPECT_EQ(r.exit_status, 97) << "the program waits for keys\n" << r.error_output;
        EXPECT_EQ(r.cells(2, 3, 22), c.shown) << r.ascii_screen();
    }
}

// While a new number is typed over a five-digit one, nothing of the old
// number stays beside the digits typed.
TEST(EdgeFaults, NumberTypedOverAFiveDigitNumberShowsOnlyTheTypedDigits) {
    std::string rows = entry_text(' ', 0, OPENING_500, OPENING_500, OPENING_500);
    for (unsigned k = 0; k < 4; ++k)
        rows +=
            entry_text(' ', 10000 + k, k < 3 ? "\"-\"1.0" : "\"-\"0.0", "\"+\"497.0", OPENING_500);
    for (const char* keys : {"{LEFT}12", "{ESC}112"}) {
        SCOPED_TRACE(keys);
        ScenarioResult r = run_files_and_keys(
            {{"checking.act", file_with_header("checking.act", "checking.act", 4, rows)}},
            std::string("x{UP}{UP}{UP}") + keys);
        ASSERT_TRUE(r.exited) << r.error_output;
        EXPECT_EQ(r.cells(7, 6, 10), "12   ") << r.ascii_screen();
    }
}
