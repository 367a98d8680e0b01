/*
 * Tests the printed report, from its questions on the prompt line down to single rows of the
 * listing, with queued keys and a printer held in memory. A test sets up the register, queues its
 * keys, tells the printer how to fail, runs the report code, then compares the job's text, the
 * keys left over and the calls made. The register, the console and the printer are global, so each
 * test prepares what it relies on. The tests of the questions do that through start_print_test and
 * set failures and further hooks after it; the listing and comparison tests fill the register
 * themselves.
 */
#include "reports/report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/clock.h"
#include "console/console.h"
#include "console/headless.h"
#include "print/printer.h"
#include "register/register.h"
#include "reports/small_register.h"
#include "support/child_run.h"
#include "support/memory_printer.h"
#include "support/register_builder.h"
#include "support/test_support.h"

namespace {

// Holds the attempt number the printer's hook last passed, not a count kept here. start_print_test
// sets it to 0, so 0 afterwards means that no open was tried.
int open_attempts = 0;
void count_open(int attempt) {
    open_attempts = attempt;
}

void start_print_test(const std::vector<int>& keys) {
    load_small_register();
    headless_reset();
    headless_push_keys(keys);
    printer_use_memory();
    open_attempts = 0;
    printer_on_open(count_open);
}

// Drops one form feed at most. The empty check comes first because back() on an empty string is
// undefined.
std::string without_form_feed(std::string job) {
    if (!job.empty() && job.back() == '\f') job.pop_back();
    return job;
}

}  // namespace

// The first key answers the ready question, the second the form feed question. Capitals here and
// small letters in later tests show that either case is taken.
TEST(PrintReport, WholeJobMatchesFixtureWithFormFeed) {
    start_print_test({'G', 'F'});
    print_report(0);
    EXPECT_EQ(printer_memory(), fixture("print_small_job.txt"));
    EXPECT_EQ(open_attempts, 1);
    EXPECT_EQ(headless_keys_left(), 0);
}

// The fixture ends with the form feed, so one file serves both answers once its last byte is
// dropped.
TEST(PrintReport, OtherKeyAtFormFeedQuestionSendsNoFormFeed) {
    start_print_test({'g', 'x'});
    print_report(0);
    EXPECT_EQ(printer_memory(), without_form_feed(fixture("print_small_job.txt")));
}

TEST(PrintReport, EscapeAtReadyQuestionOpensNoJob) {
    start_print_test({CODE_ESCAPE});
    print_report(0);
    EXPECT_EQ(printer_memory(), "");
    EXPECT_EQ(open_attempts, 0);
    EXPECT_EQ(headless_keys_left(), 0);
}

// The failed open counts as an attempt, hence 1 here against 0 for Escape at the ready question.
TEST(PrintReport, EscapeAtRetryQuestionPrintsNothing) {
    start_print_test({'g', CODE_ESCAPE});
    printer_memory_fail_opens(1);
    print_report(0);
    EXPECT_EQ(printer_memory(), "");
    EXPECT_EQ(open_attempts, 1);
    EXPECT_EQ(headless_keys_left(), 0);
}

// The first g answers the ready question, the next two each answer one failed open, and f is left
// for the form feed question: three opens in all, and the job still holds a single copy.
TEST(PrintReport, GoAtRetryQuestionTriesAFreshJobUntilThePrinterAnswers) {
    start_print_test({'g', 'G', 'g', 'f'});
    printer_memory_fail_opens(2);
    print_report(0);
    EXPECT_EQ(printer_memory(), fixture("print_small_job.txt"));
    EXPECT_EQ(open_attempts, 3);
    EXPECT_EQ(headless_keys_left(), 0);
}

namespace {

const char* const PRINTER_RETRY =
    "Your printer is not responding.  Either fix and hit G, or hit Escape to cancel.";
const char* const PRINTER_WAIT = "Waiting for the printer...";

}  // namespace

// Before the job (the printer does not answer) and after it was sent (the
// printer does not take it).
TEST(PrintReport, RetryQuestionIsShownOnThePromptLine) {
    struct Case {
        const char* name;
        int failed_opens;
        std::vector<int> watches;
        std::vector<int> keys;
    };
    // The keys stop just short of an answer to the retry question, so the screen is captured while
    // that question waits. The second case needs f as well, because its failure shows only after
    // the whole job was sent.
    const Case cases[] = {
        {"no answer", 1, {}, {'g'}},
        {"job not taken", 0, {PRINT_STUCK}, {'g', 'f'}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start_print_test(c.keys);
        printer_memory_fail_opens(c.failed_opens);
        printer_memory_watch_outcomes(c.watches);
        std::vector<std::string> rows = text_when_keys_run_out([] { print_report(0); });
        // An ASSERT, since the next line would read past the end of a shorter list.
        ASSERT_EQ(rows.size(), 25u);
        // The question is 79 characters long, so one blank completes the 80 columns and the
        // comparison covers the whole row.
        EXPECT_EQ(rows[24], std::string(PRINTER_RETRY) + " ");
    }
}

namespace {

// The prompt line as each watch of the job began.
std::vector<std::string> rows_at_watch;
// The hook's argument is not needed. headless_row counts from 1, so its row 25 is the rows[24] of
// the test above.
void note_prompt_row(int) {
    rows_at_watch.push_back(headless_row(25));
}

}  // namespace

// A job the printer does not take (a stopped queue, an unreachable device)
// gives the retry question after it was sent; G waits on the same job, so
// one copy prints however often the user asks, and a refused job is sent once
// more as a fresh one.
TEST(PrintReport, JobNotTakenAsksToRetryAndGoPrintsExactlyOneCopy) {
    struct Case {
        const char* name;
        std::vector<int> watches;  // what the watches report before PRINT_DONE
        std::vector<int> keys;
        int jobs;  // given to the printer
    };
    // In the last case g and f send the first job, which is refused; the next g sends a second,
    // which gets stuck; the last g waits on that one again. That makes two jobs and three watches.
    // No key is left for a second form feed question, so sending again must not ask it.
    const Case cases[] = {
        {"stuck once", {PRINT_STUCK}, {'g', 'f', 'g'}, 1},
        {"stuck twice", {PRINT_STUCK, PRINT_STUCK}, {'g', 'f', 'G', 'g'}, 1},
        {"refused", {PRINT_REFUSED}, {'g', 'f', 'g'}, 2},
        {"refused then stuck", {PRINT_REFUSED, PRINT_STUCK}, {'g', 'f', 'g', 'g'}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start_print_test(c.keys);
        printer_memory_watch_outcomes(c.watches);
        rows_at_watch.clear();
        printer_on_watch(note_prompt_row);
        print_report(0);
        EXPECT_EQ(printer_memory(), fixture("print_small_job.txt"));
        EXPECT_EQ(printer_memory_jobs(), c.jobs);
        // One watch for each listed outcome, and a last one that reports PRINT_DONE.
        EXPECT_EQ(rows_at_watch.size(), c.watches.size() + 1);
        EXPECT_EQ(headless_keys_left(), 0);
    }
}

// Escape must empty the printer's memory, yet the job count stays 1: it counts jobs given to the
// printer, and a cancelled one is not taken off. A count of 2 would mean that Escape had sent the
// job again.
TEST(PrintReport, EscapeAtTheQuestionAfterSendingCancelsTheJob) {
    for (int outcome : {PRINT_STUCK, PRINT_REFUSED}) {
        start_print_test({'g', 'f', CODE_ESCAPE});
        printer_memory_watch_outcomes({outcome});
        print_report(0);
        EXPECT_EQ(printer_memory(), "") << outcome;
        EXPECT_EQ(printer_memory_jobs(), 1);
        EXPECT_EQ(headless_keys_left(), 0);
        EXPECT_EQ(headless_row(25), std::string(80, ' '));
    }
}

TEST(PrintReport, PromptLineSaysSoWhileWaitingOnThePrinterAndIsWipedAfter) {
    start_print_test({'g', 'f', 'g'});
    printer_memory_watch_outcomes({PRINT_STUCK});
    rows_at_watch.clear();
    printer_on_watch(note_prompt_row);
    print_report(0);
    // The first watch follows the sending, the second the G at the retry question.
    ASSERT_EQ(rows_at_watch.size(), 2u);
    for (const std::string& row : rows_at_watch) {
        EXPECT_NE(row.find(PRINTER_WAIT), std::string::npos) << row;
        // Past the three dots only blanks may follow. The retry question is longer than the wait
        // line, so its tail would show in the second row if it were not wiped first.
        EXPECT_EQ(row.find_first_not_of(' ', row.find("...") + 3), std::string::npos) << row;
    }
    EXPECT_EQ(headless_row(25), std::string(80, ' '));
}

namespace {

// Each call of the backend; one made while the prompt line did not say that
// the program waits is marked.
std::vector<std::string> calls;
// The call that starts the waiting is exempt; the line has to be up from the next call on. No
// expected list holds a marked name, so one call made without the wait line fails the comparison.
void note_call(const char* call) {
    std::string name = call;
    if (name != "start waiting" && headless_row(25).find(PRINTER_WAIT) == std::string::npos)
        name += " (no wait line)";
    calls.push_back(name);
}

}  // namespace

// Each key that sets the printer going starts the waits that follow it, so
// that together they end in time for the next question, and every wait on
// the printer happens under the wait line.
TEST(PrintReport, EachKeyThatSetsThePrinterGoingStartsItsWaitsUnderTheWaitLine) {
    struct Case {
        const char* name;
        int failed_opens;
        std::vector<int> watches;
        std::vector<int> keys;
        std::vector<std::string> after_listing;  // the calls after the form feed question
    };
    // These are the calls set off by the G that reaches a working printer, and the next list those
    // set off by F at the form feed question.
    const std::vector<std::string> start = {"start waiting", "open", "send", "send"};
    const std::vector<std::string> end = {"start waiting", "send", "finish", "watch"};
    const Case cases[] = {
        {"printed", 0, {}, {'g', 'f'}, {}},
        {"stuck, G", 0, {PRINT_STUCK}, {'g', 'f', 'g'}, {"start waiting", "watch"}},
        {"refused, G",
         0,
         {PRINT_REFUSED},
         {'g', 'f', 'g'},
         {"start waiting", "open", "send", "finish", "watch"}},
        {"stuck, Escape", 0, {PRINT_STUCK}, {'g', 'f', CODE_ESCAPE}, {"cancel"}},
        {"no printer, G", 1, {}, {'g', 'g', 'f'}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start_print_test(c.keys);
        printer_memory_fail_opens(c.failed_opens);
        printer_memory_watch_outcomes(c.watches);
        calls.clear();
        printer_on_call(note_call);
        print_report(0);
        std::vector<std::string> want;
        // A failed open is cancelled before the retry question; the G there then begins the full
        // sequence again, with a wait of its own.
        if (c.failed_opens == 1) want = {"start waiting", "open", "cancel"};
        want.insert(want.end(), start.begin(), start.end());
        want.insert(want.end(), end.begin(), end.end());
        want.insert(want.end(), c.after_listing.begin(), c.after_listing.end());
        EXPECT_EQ(calls, want);
        EXPECT_EQ(headless_keys_left(), 0);
        EXPECT_EQ(headless_row(25), std::string(80, ' '));
    }
}

// Starting at the last entry leaves one row, so all four lines must show the same pair of amounts.
// The returned 22 is the value the listing tests hand to print_register_listing.
TEST(AccountSummary, OneRowFromTheLastEntry) {
    start_print_test({'g'});
    EXPECT_EQ(print_account_summary(3), 22);
    // The summary leaves its job open for the listing to continue, so the test closes it before
    // reading the memory.
    printer_close_job();
    std::string job = printer_memory();
    const char* same = "$    525.05-       $   1525.05-\n";
    for (const char* label : {"Start:    ", "Last:     ", "High:     ", "Low:      "})
        EXPECT_NE(job.find(std::string(label) + same), std::string::npos) << label;
    EXPECT_NE(job.find("Number of Entries: 1\n\n\n"), std::string::npos);
}

// A closed file whose header counts no entry: the summary stays on the one
// row shown, slot 0, and reads nothing before it.
TEST(AccountSummary, ClosedFileWithoutEntriesSummarisesSlotZero) {
    start_print_test({'g'});
    is_active_file = 0;
    reg.entry_count = 0;
    EXPECT_EQ(print_account_summary(0), 22);
    printer_close_job();
    std::string job = printer_memory();
    const char* slot0 = "$    500.00+       $    500.00+\n";
    for (const char* label : {"Start:    ", "Last:     ", "High:     ", "Low:      "})
        EXPECT_NE(job.find(std::string(label) + slot0), std::string::npos) << label << "\n" << job;
    EXPECT_NE(job.find("Number of Entries: 0\n\n\n"), std::string::npos) << job;
    // The flag is global and outlives the test. The checks above are EXPECTs, which carry on after
    // a failure, so this line is still reached.
    is_active_file = 1;
}

// The minus zero stands before the two plus zeros on purpose: if the zeros compared as equal, the
// later row would win the tie and the line would end in 0.00+.
TEST(AccountSummary, MinusZeroIsTheLowTotal) {
    start_print_test({'g'});
    reg.slots[1].total = make_money('-', 0, 0);
    reg.slots[2].total = make_money('+', 0, 0);
    reg.slots[3].total = make_money('+', 0, 0);
    print_account_summary(0);
    printer_close_job();
    EXPECT_NE(printer_memory().find("Low:      $      0.00-"), std::string::npos);
}

// The text before the listing is left out of the comparison, but the tail begins with the end of
// the heading, so an extra row ahead of 0102 would be noticed.
TEST(PrintReport, FromTheNewEntryRowsPredecessorListsTwoRows) {
    start_print_test({'g', 'x'});
    print_report(3);
    std::string job = printer_memory();
    std::string tail =
        "comments          \n"
        "    0102 | X |    2000.00- |     525.05- |    1525.05- | Car                \n"
        "    0103 |   |       0.00+ |     525.05- |    1525.05- |                    \n"
        "\n\n\n";
    ASSERT_GE(job.size(), tail.size());
    EXPECT_EQ(job.substr(job.size() - tail.size()), tail);
}

// Signed amounts in ascending order, -0.00 below +0.00; the last two
// need more than 31 bits of dollars.
TEST(CompareMoney, OrdersAsSignedAmounts) {
    clear_register();
    const Money ladder[] = {
        make_money('-', 3000000000u, 0), make_money('-', 500, 0),
        make_money('-', 3, 20),          make_money('-', 0, 0),
        make_money('+', 0, 0),           make_money('+', 0, 5),
        make_money('+', 12, 0),          make_money('+', 2147483647u, 99),
        make_money('+', 3000000000u, 0),
    };
    const int n = sizeof ladder / sizeof ladder[0];
    for (int a = 0; a < n; ++a) {
        for (int b = 0; b < n; ++b) {
            // The two columns get the same pair in opposite order, so a comparison that read the
            // wrong column would return the opposite sign.
            reg.slots[1].balance = ladder[a];
            reg.slots[2].balance = ladder[b];
            reg.slots[1].total = ladder[b];
            reg.slots[2].total = ladder[a];
            // The ladder ascends, so the order of the indexes is the order of the amounts; equal
            // indexes cover the tie.
            int want = a < b ? -1 : (a > b ? 1 : 0);
            EXPECT_EQ(compare_money(1, 2, BALANCE_COLUMN), want) << a << " vs " << b;
            EXPECT_EQ(compare_money(1, 2, TOTAL_COLUMN), -want) << a << " vs " << b;
        }
    }
}

TEST(FindEntry, TiesGoToTheLaterRowAndColumnsAreScannedApart) {
    clear_register();
    reg.entry_count = 6;
    const Money totals[] = {make_money('+', 5, 0), make_money('+', 9, 0), make_money('-', 1, 0),
                            make_money('+', 9, 0), make_money('-', 1, 0), make_money('+', 2, 0)};
    const Money balances[] = {make_money('+', 5, 0), make_money('+', 5, 0), make_money('+', 5, 0),
                              make_money('+', 5, 0), make_money('+', 5, 0), make_money('+', 7, 0)};
    // The highest total, 9.00, stands in rows 1 and 3 and the lowest, -1.00, in rows 2 and 4, so
    // the answers are 3 and 4. The balances are 5.00 up to row 4 and 7.00 in row 5, which gives
    // different answers for the same rows. A search from row 5 has one candidate and returns it
    // for both.
    for (int i = 0; i < 6; ++i) {
        reg.slots[i].total = totals[i];
        reg.slots[i].balance = balances[i];
    }
    reg.slots[6].total = make_money('+', 99, 0);  // beyond entry_count - 1: never read
    reg.slots[6].balance = make_money('-', 99, 0);
    EXPECT_EQ(find_high_entry(0, TOTAL_COLUMN), 3);
    EXPECT_EQ(find_low_entry(0, TOTAL_COLUMN), 4);
    EXPECT_EQ(find_high_entry(0, BALANCE_COLUMN), 5);
    EXPECT_EQ(find_low_entry(0, BALANCE_COLUMN), 4);
    EXPECT_EQ(find_low_entry(5, TOTAL_COLUMN), 5);
    EXPECT_EQ(find_high_entry(5, BALANCE_COLUMN), 5);
}

// A closed file of n rows numbered 1..n, listed from slot 0.
struct PageCase {
    int rows;
    std::vector<int> break_after;  // row numbers followed by a page break
};

TEST(RegisterListing, PageBreaksAfterRow32AndThenEvery51) {
    // The first page holds 32 rows and later ones 51: 32 + 51 = 83, and 83 + 51 = 134. The break
    // comes as soon as the page is full, whether or not a row follows, so 32 rows give a break
    // after the last one and 31 give none.
    const PageCase cases[] = {
        {31, {}}, {32, {32}}, {33, {32}}, {83, {32, 83}}, {84, {32, 83}}, {135, {32, 83, 134}},
    };
    for (const PageCase& c : cases) {
        clear_register();
        is_active_file = 0;
        reg.entry_count = static_cast<uint16_t>(c.rows);
        for (int i = 0; i < c.rows; ++i) {
            reg.slots[i].number = static_cast<uint16_t>(i + 1);
            reg.slots[i].mark = ' ';
            reg.slots[i].amount = reg.slots[i].total = reg.slots[i].balance = make_money('+', 1, 0);
        }
        printer_use_memory();
        // The page headings print the date and time, so a fixed clock lets them be compared byte
        // for byte.
        clock_fix("01/02/03", "04:05:06");
        print_register_listing(0, 22);
        printer_flush();
        std::string out = printer_memory();

        std::vector<int> breaks;
        int last_number = 0;
        int rows_seen = 0;
        size_t pos = 0;
        while (pos < out.size()) {
            if (out[pos] == '\f') {
                breaks.push_back(last_number);
                // Page one has no form feed before it, so the first break opens page 2.
                std::string page = std::to_string(breaks.size() + 1);
                std::string heading =
                    "\f\n\n\n\n\n               01/02/03   04:05:06                              " +
                    page +
                    "\n\n\n              Number BAL    checking        total       balance\n"
                    "    Number BAL    checking        total       balance     comments\n";
                EXPECT_EQ(out.compare(pos, heading.size(), heading), 0) << c.rows << " p" << page;
                // Steps over the whole heading, so that its lines are not examined as rows.
                pos += heading.size();
                continue;
            }
            size_t end = out.find('\n', pos);
            if (end == std::string::npos) end = out.size();
            std::string line = out.substr(pos, end - pos);
            // A row is known by its shape: 76 characters with a bar after the number, which stands
            // in columns 4 to 7, counted from 0. The headings and the line of stars do not fit it.
            if (line.size() == 76 && line.compare(8, 3, " | ") == 0) {
                last_number = std::stoi(line.substr(4, 4));
                // The rows are numbered from 1 without gaps, so a row lost or printed twice at a
                // page break shows here.
                EXPECT_EQ(last_number, ++rows_seen);
            }
            pos = end + 1;
        }
        EXPECT_EQ(rows_seen, c.rows);
        EXPECT_EQ(breaks, c.break_after) << c.rows << " rows";
        ASSERT_GE(out.size(), 3u);
        EXPECT_EQ(out.substr(out.size() - 3), "\n\n\n");
    }
}

// Number 0 prints as blanks and 7 as 0007, and the comment is cut to 19 characters. The total
// falls to 500.00 - 25.05 = 474.95, while the balance stays at 500.00 because row 7 carries no
// mark.
TEST(RegisterListing, CheckNumberSevenAndPageOneHeading) {
    TestRegister wanted;
    wanted.active = false;
    wanted.rows = {{0, 'O', make_money('+', 500, 0)},
                   {7, ' ', make_money('-', 25, 5), "A comment longer than nineteen"}};
    build_register(wanted);
    printer_use_memory();
    print_register_listing(0, 22);
    printer_flush();
    EXPECT_EQ(printer_memory(),
              "\n\n\n    " + std::string(72, '*') +
                  "\n\n    Number BAL    checking        total       balance     comments"
                  "          \n"
                  "         | O |     500.00+ |     500.00+ |     500.00+ |                    \n"
                  "    0007 |   |      25.05- |     474.95+ |     500.00+ | A comment longer th\n"
                  "\n\n\n");
}

// A comment a file brought in with control bytes: each is sent as the glyph
// the screen shows for it, so no byte of it moves the printer's head.
TEST(RegisterListing, ControlBytesOfACommentAreSentAsTheScreenShowsThem) {
    struct Case {
        const char* comment;
        const char* printed;  // as sent
        size_t places;        // of the 19, the rest are blanks
    };
    const Case cases[] = {
        {"Rent\fpaid", "Rent\u2640paid", 9},
        {"\x1b[2J cleared", "\u2190[2J cleared", 12},
        {"Bell\a\a", "Bell\u2022\u2022", 6},
        {"Tab\there\rDEL\x7f", "Tab\u25cbhere\u266aDEL\u2302", 13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.comment);
        TestRegister wanted;
        wanted.active = false;
        wanted.rows = {{0, 'O', make_money('+', 500, 0)},
                       {7, ' ', make_money('-', 25, 5), c.comment}};
        build_register(wanted);
        printer_use_memory();
        print_register_listing(1, 22);
        printer_flush();
        std::string out = printer_memory();
        // The padding is worked out from places, not from the string's length, since each glyph
        // takes three bytes in UTF-8 but one column. "Rent", the glyph and "paid" are 11 bytes in
        // 9 places, so 10 blanks follow.
        std::string line = "| " + std::string(c.printed) + std::string(19 - c.places, ' ') + "\n";
        EXPECT_NE(out.find(line), std::string::npos) << out;
        // The cast matters: the bytes of the glyphs are above 0x7f and would be negative in a
        // signed char, failing the test wrongly.
        for (char ch : out)
            EXPECT_TRUE(ch == '\n' || static_cast<unsigned char>(ch) >= 0x20) << int(ch);
    }
}
