/*
 * Runs the export subcommand in this process on small series written to a temporary directory, and
 * checks its status, its output and its messages. A test that needs an account makes its TempDir
 * first and writes the series next, because the files go by bare names. The CSV form is compared
 * whole, the journal forms by the lines that matter, and a refusal by status 2 and a piece of its
 * message. The last test hands the journal to ledger and hledger and holds their balances against
 * the totals that write_series returned.
 */
#include <gtest/gtest.h>

#include <string>

#include "command_capture.h"
#include "export/export_command.h"
#include "register/money.h"
#include "series/series_dates.h"
#include "series_maker.h"
#include "support/money_check.h"
#include "support/test_support.h"

namespace {

// Opening 25.05 marked; a check of 50.10 takes the total to -25.05 and a
// deposit of 25.05 brings it back to -0.00; the active file adds a marked fee.
SeriesTotals write_small_series() {
    // A row reads number, mark, sign, dollars, cents, comment; number 0 leaves the check number
    // empty. The date after each group of rows is the file's saved day, which gives the comments'
    // days their year.
    return write_series(
        {0, 'O', '+', 25, 5, ""},
        {{{{101, 'O', '-', 50, 10, "06/16 Rent"}, {0, ' ', '+', 25, 5, "Refund, \"late\""}},
          "06/20/90"},
         {{{102, 'X', '-', 0, 7, "Fee"}}, "07/02/90"}});
}

// The balance counts marked rows only: the unmarked refund leaves it at -25.05, and the fee takes
// it to -25.12. The active file's row 0 has amount 0.00, so adding up the amount column across
// both files still gives the last total, -0.07.
TEST(ExportCsv, WritesEveryRowOfTheSeriesOldestFirstWithSignedDecimals) {
    TempDir dir;
    write_small_series();
    CommandRun run = run_command(export_command, {"export"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out,
              "file,row,check number,mark,amount,total,balance,comment\r\n"
              "checking.001,0,,O,25.05,25.05,25.05,\r\n"
              "checking.001,1,101,O,-50.10,-25.05,-25.05,06/16 Rent\r\n"
              "checking.001,2,,,25.05,-0.00,-25.05,\"Refund, \"\"late\"\"\"\r\n"
              "checking.act,0,101,,0.00,-0.00,-25.05,Carry-over.\r\n"
              "checking.act,1,102,X,-0.07,-0.07,-25.12,Fee\r\n");
}

TEST(ExportCsv, ReadsTheAccountInTheDirectoryGivenAndChangesNothing) {
    TempDir dir;
    write_small_series();
    std::string before = read_file("checking.001") + read_file("checking.act");
    // Made after the series is written and read, so the export has to find the files through its
    // directory argument and not by their bare names.
    TempDir elsewhere;
    CommandRun run = run_command(export_command, {"export", "--format=csv", dir.path()});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("checking.act,1,102,X,-0.07"), std::string::npos) << run.out;
    EXPECT_EQ(read_file(dir.path() + "/checking.001") + read_file(dir.path() + "/checking.act"),
              before);
}

TEST(ExportJournal, DatesByTheCommentsLeadingDayOrElseTheDatedRowBefore) {
    TempDir dir;
    write_series({0, ' ', '+', 100, 0, ""},
                 {{{{101, 'O', '-', 10, 0, "12/30 Gas"},  // after 01/05: the year before
                    {0, ' ', '+', 5, 0, "01/02 Pay"},
                    {0, ' ', '+', 1, 0, "13/02 no date"},
                    {0, ' ', '+', 1, 0, "02/29 no such day"},
                    {102, ' ', '-', 2, 0, "(void) check"},
                    {0, ' ', '-', 3, 0, "(cash); a; b"}},
                   "01/05/91"}});
    // Ledger takes a parenthesis before the payee as the check number, so the row "(cash)" without
    // a number needs an empty pair in front. A semicolon could start a note there, hence the
    // commas in its place.
    CommandRun run = run_command(export_command, {"export", "--format=ledger"});
    ASSERT_EQ(run.status, 0) << run.err;
    // The opening row takes the first row's day; a row without a real day
    // takes the dated row's before it (02/29 of 1991 is no day).
    const char* expected[] = {"1990-12-30 Opening balance\n",   "1990-12-30 * (101) 12/30 Gas\n",
                              "1991-01-02 01/02 Pay\n",         "1991-01-02 13/02 no date\n",
                              "1991-01-02 02/29 no such day\n", "1991-01-02 (102) (void) check\n",
                              "1991-01-02 () (cash), a, b\n"};
    // The newline at the end of each expected text pins where the description stops, so trailing
    // text on that line would fail the search.
    for (const char* line : expected)
        EXPECT_NE(run.out.find(line), std::string::npos) << line << "\nin\n" << run.out;
}

TEST(ExportJournal, LeapDayFromTheYearBefore) {
    CalendarDate saved{2025, 1, 10}, got{};
    // 02/29 falls after the saved day 01/10, so it belongs to the year before, and 2024 has that
    // day.
    ASSERT_TRUE(comment_date("02/29 Rent", saved, got));
    EXPECT_EQ(got.year, 2024);
    // Saved on 2026-03-01, neither 2026 nor the year before is a leap year, so there is no day to
    // give.
    EXPECT_FALSE(comment_date("02/29 Rent", CalendarDate{2026, 3, 1}, got));
    // A third digit after the slash means this is no day, even though its first two digits would
    // make one.
    EXPECT_FALSE(comment_date("12/031", saved, got));
}

TEST(ExportCommand, RefusesUsageErrorsAndBadSeriesWithStatus2) {
    TempDir dir;
    write_small_series();
    struct Case {
        std::vector<std::string> args;
        // Only a piece of the message, searched for in the error text. The name with two blanks is
        // refused because ledger ends an account name at two blanks and would read the rest as an
        // amount.
        const char* message;
    } cases[] = {
        {{"export", "--format=xml"}, "--format takes csv, ledger, beancount or qif"},
        {{"export", "--format=ledger", "--account", "Assets  Bank"}, "--account needs a name"},
        {{"export", "--bogus"}, "unknown option"},
        {{"export", ".", "extra"}, "too many arguments"},
        {{"export", "/nonexistent-dir"}, "/nonexistent-dir/checking.act: cannot be read"},
    };
    for (const Case& c : cases) {
        CommandRun run = run_command(export_command, c.args);
        // The second argument labels a failure, so each case needs at least two entries in args.
        EXPECT_EQ(run.status, 2) << c.args[1];
        EXPECT_EQ(run.out, "") << c.args[1];
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
}

TEST(ExportCommand, HelpListsEveryOptionOnALineOfItsOwn) {
    // No series is written for this test: help must come with status 0 without an account to read.
    CommandRun run = run_command(export_command, {"export", "--help"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    // With a start position of 0, rfind can match only at the very beginning, so this checks the
    // first line of the help.
    EXPECT_EQ(run.out.rfind("Usage: talveno export [--format=FORMAT] [--account NAME] [DIR]\n", 0),
              0u);
    // The leading newline in each text demands that the option or format name begins a line and is
    // not just mentioned in a sentence.
    for (const char* line :
         {"\n      --format FORMAT ", "\n  csv ", "\n  ledger ", "\n  beancount ", "\n  qif ",
          "\n      --account NAME ", "\n  -h, --help "})
        EXPECT_NE(run.out.find(line), std::string::npos) << line << "\n" << run.out;
}

TEST(ExportCommand, AccountNamesEachFormatCanRead) {
    TempDir dir;
    write_small_series();
    // A beancount account starts with a root such as Assets or Expenses, and each part after a
    // colon starts with a capital or a digit. "Checking" lacks the root, "Assets:my checking" has
    // a small letter and a blank, and "Assets:" has an empty part. The opening day 1990-06-16
    // comes from the first row, "06/16 Rent", in a file saved 06/20/90.
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* found;  // in the output, or in the message
    } cases[] = {
        {{"export", "--format=beancount", "--account", "Assets:Bank-1:Checking"},
         0,
         "open Assets:Bank-1:Checking USD"},
        // The register's account may be one of the other sides: opened once.
        {{"export", "--format=beancount", "--account", "Expenses:Unknown"},
         0,
         "open Expenses:Unknown USD\n1990-06-16 open Equity:Opening-Balances USD\n"
         "1990-06-16 open Income:Unknown USD\n\n"},
        {{"export", "--format=beancount", "--account", "Assets:my checking"},
         2,
         "--account needs a beancount name"},
        {{"export", "--format=beancount", "--account", "Checking"},
         2,
         "--account needs a beancount name"},
        {{"export", "--format=beancount", "--account", "Assets:"},
         2,
         "--account needs a beancount name"},
        {{"export", "--format=qif", "--account", "Assets:Checking"},
         2,
         "--account goes with --format=ledger or --format=beancount"},
        {{"export", "--account", "Assets:Checking"},
         2,
         "--account goes with --format=ledger or --format=beancount"},
    };
    for (const Case& c : cases) {
        CommandRun run = run_command(export_command, c.args);
        EXPECT_EQ(run.status, c.status) << c.args[3];
        // The expected status picks the stream: a case that succeeds is searched in the output, a
        // refused one in the message.
        EXPECT_NE((c.status == 0 ? run.out : run.err).find(c.found), std::string::npos)
            << c.args[3] << "\n"
            << run.out << run.err;
    }
}

// The padding before a posting's amount once ran below zero for a long name.
TEST(ExportJournal, ALongAccountNameStillLeavesTwoBlanksBeforeTheAmount) {
    TempDir dir;
    write_small_series();
    std::string name = "Assets:" + std::string(37, 'C');  // 44 characters
    CommandRun run = run_command(export_command, {"export", "--format=ledger", "--account", name});
    ASSERT_EQ(run.status, 0) << run.err;
    // Two blanks are the least that ledger accepts between account and amount; with one, the
    // amount would become part of the name.
    EXPECT_NE(run.out.find("    " + name + "  $-50.10\n"), std::string::npos) << run.out;
    // Bounds the whole output, so runaway padding on a posting other than the one sought above is
    // caught too.
    EXPECT_LT(run.out.size(), 4000u);
}

TEST(ExportCommand, RefusesASeriesInTheMiddleOfASave) {
    TempDir dir;
    write_small_series();
    // An empty file is enough: its presence alone makes the export refuse, whatever it holds.
    write_file("checking.txn", "");
    CommandRun run = run_command(export_command, {"export"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("checking.txn: a save of several files is under way or was interrupted"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(read_file("checking.txn"), "");
}

TEST(ExportCommand, NeverFollowsALinkOutsideTheSeries) {
    TempDir dir;
    write_small_series();
    std::string act = read_file("checking.act");
    size_t at = act.find("checking.001");
    // A missing name must stop the test here, as replace throws when its position is past the end.
    ASSERT_NE(at, std::string::npos);
    // Both names are 12 characters long, so the file keeps its size and layout and only the link
    // differs.
    act.replace(at, 12, "../secret.tx");
    write_file("checking.act", act);
    CommandRun run = run_command(export_command, {"export"});
    EXPECT_EQ(run.status, 2);
    // Such a link is a damaged header: the file is refused as it is read.
    EXPECT_NE(run.err.find("checking.act: not an account file of this program"), std::string::npos)
        << run.err;
    EXPECT_EQ(run.out, "");
}

// The balances the real ledger and hledger report for the journal.
Money tool_balance(const std::string& command_line, std::string& err) {
    // Reads only the first line of the output, without dollar signs and thousands commas, so
    // "$-1,234.56" and "-$1,234.56" both give sign '-', 1234 dollars and 56 cents. The account
    // name after the amount is never reached.
    CommandRun run = run_shell(command_line);
    err = run.err;
    EXPECT_EQ(run.status, 0) << command_line << "\n" << run.err;
    std::string text;
    for (char c : run.out) {
        if (c == '\n') break;
        if (c != '$' && c != ',') text += c;
    }
    size_t start = text.find_first_not_of(' ');
    Money m = make_money('+', 0, 0);
    // No output, or a blank first line, counts as a balance of +0.00.
    if (start == std::string::npos) return m;
    size_t i = start;
    if (text[i] == '-') {
        m.sign = '-';
        ++i;
    }
    uint32_t dollars = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9')
        dollars = dollars * 10 + static_cast<uint32_t>(text[i++] - '0');
    uint16_t cents = 0;
    // Takes cents only when a point and two more characters follow; a bare "0" keeps them at 0.
    if (i + 2 < text.size() && text[i] == '.')
        cents = static_cast<uint16_t>((text[i + 1] - '0') * 10 + (text[i + 2] - '0'));
    m.dollars = dollars;
    m.cents = cents;
    return m;
}

// The total ends at 9999537.26 and the balance, from the five rows marked O or X, at 9999012.04.
// The two differ, so a tool that ignored --cleared would be noticed.
TEST(ExportJournal, LedgerAndHledgerAgreeWithTheRegistersTotAndBal) {
    TempDir dir;
    // Three files: marks O and X, a total through -0.00, an unmarked opening.
    SeriesTotals expected =
        write_series({0, ' ', '+', 1000, 0, ""}, {{{{101, 'O', '-', 1234, 56, "11/28 Big check"},
                                                    {0, 'O', '+', 234, 56, "Deposit"},
                                                    {0, ' ', '+', 0, 29, "Penny"}},
                                                   "12/01/26"},
                                                  {{{102, 'X', '-', 0, 29, "Fee"},
                                                    {103, ' ', '-', 400, 0, "12/31 Rent"},
                                                    {0, 'O', '+', 9999999, 99, "Lottery"}},
                                                   "01/04/27"},
                                                  {{{104, ' ', '-', 77, 7, "Gas; cash"},
                                                    {0, 'X', '+', 12, 34, "01/20 Refund"},
                                                    {0, ' ', '+', 3, 0, "*not cleared"},
                                                    {0, ' ', '-', 1, 0, "!not pending"}},
                                                   "01/25/27"}});
    // "*not cleared" and "!not pending" are unmarked rows whose comments begin with the journal's
    // own status marks. If the first were read as a mark, its 3.00 would turn up in the cleared
    // balance.
    CommandRun run = run_command(
        export_command, {"export", "--format=ledger", "--account", "Assets:Bank:Checking"});
    ASSERT_EQ(run.status, 0) << run.err;
    write_file("j.journal", run.out);
    // Each tool's balance is the register's Tot; its cleared balance, the Bal.
    const struct {
        const char* command;
        Money want;
    } balances[] = {
        {"ledger -f j.journal --strict balance", expected.total},
        {"ledger -f j.journal --strict balance --cleared", expected.balance},
        {"hledger -f j.journal balance -N", expected.total},
        {"hledger -f j.journal balance --cleared -N", expected.balance},
    };
    for (const auto& b : balances) {
        std::string err;
        Money got = tool_balance(std::string(b.command) + " Assets:Bank:Checking", err);
        EXPECT_MONEY(got, b.want.sign, b.want.dollars, b.want.cents) << b.command;
        // Under --strict, ledger warns about undeclared accounts on standard error, so silence
        // shows that the journal declares what it uses.
        EXPECT_EQ(err, "") << b.command;
    }
    for (const char* check : {"hledger -f j.journal check", "hledger -f j.journal check -s"}) {
        CommandRun checked = run_shell(check);
        EXPECT_EQ(checked.status, 0) << check << "\n" << checked.err;
        EXPECT_EQ(checked.err, "") << check;
    }
    // Every row after row 0 of each file is one transaction, and the opening row one more.
    CommandRun count = run_shell("hledger -f j.journal register Assets:Bank:Checking | wc -l");
    // One opening plus 3, 3 and 4 rows makes 11; a carry-over row exported as a transaction would
    // raise the count.
    EXPECT_EQ(count.out, "11\n");
}

}  // namespace
