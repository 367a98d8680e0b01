// The companion commands through the built binary's front door, with no
// terminal anywhere: standard input, output and error are files and pipes.
#include <gtest/gtest.h>

#include <string>

#include "command_capture.h"
#include "series_maker.h"
#include "statement_files.h"
#include "support/test_support.h"

namespace {

const std::string BINARY = TALVENO_BINARY;

TEST(CompanionBinary, ReconcileMarksAndExportShowsTheNewBalance) {
    TempDir account;
    SeriesTotals before = write_series(
        {0, 'O', '+', 100, 0, ""},
        {{{{101, ' ', '-', 25, 5, "Rent"}, {0, ' ', '+', 10, 0, "Refund"}}, "11/30/26"},
         {{{102, ' ', '-', 1, 1, "Fee"}}, "12/31/26"}});
    EXPECT_EQ(before.balance.dollars, 100u);
    TempDir here;
    write_file("stmt.csv",
               "Date,Description,Amount,Check\n"
               "12/02/2026,Check,-25.05,101\n"
               "12/09/2026,Fee,-1.01,\n");
    CommandRun mark =
        run_shell(BINARY + " reconcile --mark --ending-balance 73.94 stmt.csv " + account.path());
    // One item the register lacks: differences remain, and the match is marked.
    EXPECT_EQ(mark.status, 1) << mark.out << mark.err;
    EXPECT_NE(mark.out.find("Marked 1 row and saved checking.001, checking.act"), std::string::npos)
        << mark.out;
    // 101 is a check and -1.01 matches no unnumbered row: the fee row holds number 102.
    EXPECT_NE(mark.out.find("On the statement, not in the register: 1"), std::string::npos);

    CommandRun journal = run_shell(BINARY + " export --format=ledger " + account.path() +
                                   " > j.journal && hledger -f j.journal balance --cleared -N "
                                   "Assets:Checking && ledger -f j.journal --strict balance "
                                   "--cleared Assets:Checking");
    EXPECT_EQ(journal.status, 0) << journal.err;
    EXPECT_EQ(journal.err, "");
    EXPECT_EQ(journal.out,
              "              $74.95  Assets:Checking\n"
              "              $74.95  Assets:Checking\n");

    CommandRun help = run_shell(BINARY + " --help");
    EXPECT_NE(help.out.find("  reconcile [--mark] STATEMENT [DIR]"), std::string::npos);
    EXPECT_NE(help.out.find("  export [--format=FORMAT] [DIR]"), std::string::npos);
    CommandRun usage = run_shell(BINARY + " reconcile");
    EXPECT_EQ(usage.status, 2);
    EXPECT_NE(usage.err.find("a statement file is needed"), std::string::npos) << usage.err;
}

}  // namespace
