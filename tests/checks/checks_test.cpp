// talveno checks run in this process: the day it counts ages to, its
// options and the series it refuses. The reports themselves are cases in
// tests/regress/checks/.
#include <gtest/gtest.h>

#include <string>

#include "checks/checks_command.h"
#include "checks/checks_report.h"
#include "command_capture.h"
#include "console/clock.h"
#include "series_maker.h"
#include "support/test_support.h"

namespace {

// Runs the checks command in-process against a small series written to a temporary directory, then
// looks at exit status, standard output and standard error. One fixture serves the tests that need
// an account; its check numbers and dates are chosen so that a single report shows an aged check,
// an undated one and a gap. The other tests vary the as-of day, the directory or the arguments.
// Status 1 goes with a report that has findings, 2 with a refusal that prints no report.
void write_checks() {
    // 1001 carries the 'O' mark and so stays out of the outstanding list, while 1002 and 1004 are
    // blank there and are listed. Nothing has number 1003, which makes the gap.
    write_series({0, 'O', '+', 1000, 0, ""}, {{{{1001, 'O', '-', 10, 0, "01/05 Cleared"},
                                                {1002, ' ', '-', 20, 0, "03/02 Out"},
                                                {1004, ' ', '-', 30, 0, "Undated"}},
                                               "03/05/26"}});
}

TEST(ChecksCommand, CountsAgesToTodayWithoutAsOf) {
    TempDir dir;
    write_checks();
    // The clock must be fixed before the run, since without --as-of the ages depend on it.
    clock_fix("06/10/26", "12:00:00");
    CommandRun run = run_command(checks_command, {"checks"});
    clock_fix("", "");
    EXPECT_EQ(run.status, 1) << run.err;  // 1003 is missing
    EXPECT_EQ(run.err, "");
    EXPECT_NE(run.out.find("As of:     06/10/2026\n"), std::string::npos) << run.out;
    // From 03/02 to 06/10 is 29 + 30 + 31 + 10 = 100 days, which also passes the 90-day mark.
    EXPECT_NE(run.out.find("  checking.act row 2  1002    20.00-  03/02/2026  100 days  Out"
                           "      over 90 days\n"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("  checking.act row 3  1004    30.00-  undated               Undated\n"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("  1003 (1 check)  between checking.act row 2 and checking.act row 3\n"),
              std::string::npos)
        << run.out;
}

TEST(ChecksCommand, ReadsTheDirectoryGivenAndChangesNothing) {
    TempDir dir;
    write_checks();
    std::string before = read_file("checking.act");
    // A second TempDir moves the current directory away from the account, so the report can only
    // come from the DIR argument.
    TempDir elsewhere;
    CommandRun run = run_command(checks_command, {"checks", "--as-of", "03/10/2026", dir.path()});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.out.find("Account:   " + dir.path() + "/checking.act (1 file)\n"),
              std::string::npos)
        << run.out;
    // 20.00 for 1002 plus 30.00 for 1004; the undated check still counts.
    EXPECT_NE(run.out.find("Outstanding checks:       2  50.00-\n"), std::string::npos) << run.out;
    EXPECT_EQ(read_file(dir.path() + "/checking.act"), before);
}

TEST(ChecksCommand, HelpListsEveryOption) {
    CommandRun run = run_command(checks_command, {"checks", "--help"});
    EXPECT_EQ(run.status, 0);
    // rfind from position 0 matches only at the very start of the output.
    EXPECT_EQ(run.out.rfind("Usage: talveno checks [--as-of MM/DD/YYYY] [DIR]\n", 0), 0u);
    for (const char* option : {"\n      --as-of MM/DD/YYYY ", "\n  -h, --help "})
        EXPECT_NE(run.out.find(option), std::string::npos) << option;
}

TEST(ChecksCommand, RefusesUsageErrorsAndSeriesItCannotReadWithStatus2) {
    TempDir dir;
    write_checks();
    // 02/30 has the right shape but is no real day, while 6/1 lacks the leading zeros. In the last
    // case both control bytes must come out as '?'.
    struct Case {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"checks", "--as-of", "02/30/2026"}, "--as-of takes a day as MM/DD/YYYY"},
        {{"checks", "--as-of", "6/1/2026"}, "--as-of takes a day as MM/DD/YYYY"},
        {{"checks", "--as-of"}, "option '--as-of' needs a value"},
        {{"checks", "--bogus"}, "unknown option '--bogus'"},
        {{"checks", ".", "extra"}, "too many arguments"},
        {{"checks", "--as-of", "01/01/2026", "/nonexistent-dir"},
         "talveno checks: /nonexistent-dir/checking.act: cannot be read"},
        {{"checks", "--as-of", "01/01/2026", "bad\x1b]0;title\x07"},
         "talveno checks: bad?]0;title?/checking.act: cannot be read"},
    };
    for (const Case& c : cases) {
        CommandRun run = run_command(checks_command, c.args);
        EXPECT_EQ(run.status, 2) << c.args.back();
        EXPECT_EQ(run.out, "") << c.args.back();
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
    // An empty checking.txn is enough for a refusal. It is written after the loop so that it
    // cannot affect the cases above.
    write_file("checking.txn", "");
    CommandRun run = run_command(checks_command, {"checks", "--as-of", "01/01/2026"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("checking.txn: a save of several files is under way"), std::string::npos)
        << run.err;
}

TEST(ChecksReport, APostdatedCheckHasNoAgeYet) {
    TempDir dir;
    write_checks();
    // The as-of day is one day before the 03/02 check.
    CommandRun run = run_command(checks_command, {"checks", "--as-of", "03/01/2026"});
    EXPECT_NE(run.out.find("03/02/2026  postdated  Out\n"), std::string::npos) << run.out;
}

}  // namespace
