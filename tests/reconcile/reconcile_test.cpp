/*
 * Tests the reconcile command without marking, on an account small enough to work out by hand. Two
 * tests call read_statement alone and compare its items, one goes on through read_account_series
 * and reconcile_statement to check the matches and sums, and the others run reconcile_command
 * whole and compare its status, output and messages. Files are written by bare name into the
 * current directory, so a TempDir has to exist before write_account or write_file is called. A
 * change to the shared account or to DECEMBER moves the expected sums, row numbers and line
 * numbers, and the example in the README and the manual.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command_capture.h"
#include "console/exit_status.h"
#include "reconcile/matcher.h"
#include "reconcile/reconcile_command.h"
#include "reconcile/statement.h"
#include "register/money.h"
#include "series/account_series.h"
#include "series/series_dates.h"
#include "series_maker.h"
#include "statement_files.h"
#include "support/money_check.h"
#include "support/test_support.h"

namespace {

// A closed file of earlier, marked rows (one an old salary) and an active
// file with this month's: checks 102 to 104, a salary, two ATM withdrawals
// of the same amount and a fee already marked (without a date, so that only
// a row marked before has the bank's fee).
void write_account(const char* outstanding_comment = "Outstanding", const char* fee = "Fee") {
    // Row 0 of a file holds the opening amount or the balance carried over, so these rows count
    // from 1: in checking.act check 102 is row 1, check 104 row 3 and the fee row 7. Both 'O' and
    // 'X' count as marked: 1000.00 - 100.00 + 2000.00 closes the first file at 2900.00, and the
    // fee brings the active file to 2895.00.
    write_series(
        {0, 'O', '+', 1000, 0, ""},
        {{{{101, 'O', '-', 100, 0, "Old check"}, {0, 'O', '+', 2000, 0, "Salary"}}, "11/30/26"},
         {{{102, ' ', '-', 25, 5, "Rent"},
           {103, ' ', '-', 40, 0, "Grocer"},
           {104, ' ', '-', 12, 0, outstanding_comment},
           {0, ' ', '+', 2000, 0, "Salary"},
           {0, ' ', '-', 10, 0, "ATM"},
           {0, ' ', '-', 10, 0, "ATM"},
           {0, 'X', '-', 5, 0, fee}},
          "12/31/26"}});
}

// The bank's December: check 103 for 45.00 where the register has 40.00, a
// transfer the register lacks, check 104 not yet cashed.
const std::vector<BankItem> DECEMBER = {
    {"2026-12-03", "-25.05", 102, "Rent", "2874.95"},
    {"2026-12-05", "-45.00", 103, "Grocer", "2829.95"},
    {"2026-12-10", "2000.00", 0, "Salary", "4829.95"},
    {"2026-12-12", "-10.00", 0, "ATM", "4819.95"},
    {"2026-12-14", "-10.00", 0, "ATM", "4809.95"},
    {"2026-12-15", "-5.00", 0, "Fee, \"monthly\"", "4804.95"},
    {"2026-12-20", "300.00", 0, "Transfer in", "5104.95"},
};

// One way of writing the same December. The statement is built by a function, called inside the
// test once a directory for it exists, and name only labels a failure.
struct Format {
    const char* name;
    const char* file;
    std::string (*make)();
    // Stands for the command line's options, but the test calls the reader directly: one entry
    // here sets decimal_comma, whatever its text.
    std::vector<std::string> options;
};

// OFX states the ending balance apart from the items, so it is passed here and has to agree with
// the last running balance in DECEMBER.
std::string ofx1() {
    return ofx1_statement(DECEMBER, "5104.95");
}
std::string ofx2() {
    return ofx2_statement(DECEMBER, "5104.95");
}
// Quicken's QFX: OFX 1 with Intuit's own elements.
std::string qfx() {
    std::string text = ofx1_statement(DECEMBER, "5104.95");
    // The 13 characters skipped are the LANGUAGE tag and its value ENG, so the added elements
    // start right after that value. They bring no line break and leave the line numbers of the
    // statement as they were.
    size_t at = text.find("<LANGUAGE>ENG");
    return text.insert(at + 13, "<INTU.BID>3000<INTU.USERID>someone");
}
// No ending balance is passed for either CSV form: the 5104.95 the test expects comes from the
// balance column, whose last figure it is.
std::string csv1() {
    return csv_comma_statement(DECEMBER);
}
std::string csv2() {
    return csv_semicolon_statement(DECEMBER);
}

// The names .download and .txt do not tell the format, so those two entries pass only when it is
// recognised from the text. The semicolon form writes its amounts with a decimal comma and needs
// the option to be read.
const Format FORMATS[] = {
    {"OFX 1 (SGML)", "december.ofx", ofx1, {}},
    {"OFX 2 (XML)", "december.download", ofx2, {}},
    {"QFX", "december.qfx", qfx, {}},
    {"CSV, comma", "december.csv", csv1, {}},
    {"CSV, semicolon", "december.txt", csv2, {"--decimal-comma"}},
};

// The switch has no default, so a compiler that warns about unhandled enumerators points here when
// a kind is added. Until it has a name, such a kind shows as "?" in a failed comparison.
std::string kind_name(MatchKind k) {
    switch (k) {
        case MATCHED_MARKED:
            return "marked";
        case MATCHED_UNMARKED:
            return "to mark";
        case AMOUNT_DIFFERS:
            return "differs";
        case NOT_IN_REGISTER:
            return "missing";
        case ONLY_MARKED_BEFORE:
            return "marked before";
    }
    return "?";
}

// Each statement item by its amount and date, and what it matched.
std::vector<std::string> outcome(const AccountSeries& series, const Statement& st,
                                 const Reconciliation& r) {
    std::vector<std::string> lines;
    // The result for a statement item is found by position: r.items[i] belongs to st.items[i].
    for (size_t i = 0; i < st.items.size(); ++i) {
        const StatementItem& it = st.items[i];
        std::string line = std::to_string(it.date.month) + "/" + std::to_string(it.date.day) + " " +
                           register_money_text(it.amount) + " " + kind_name(r.items[i].kind);
        // Only an item the register lacks has no row to name. A differing amount and a row marked
        // before both point at the row concerned, file being an index into series.files.
        if (r.items[i].kind != NOT_IN_REGISTER)
            line += " " + series.files[static_cast<size_t>(r.items[i].row.file)].name + " row " +
                    std::to_string(r.items[i].row.row);
        lines.push_back(line);
    }
    // The order is that of the text, not of the calendar: 12/20 comes before 12/3 because '2'
    // sorts before '3'. A list compared with this one has to be in the same order.
    std::sort(lines.begin(), lines.end());
    return lines;
}

// Writes the account and one format into a fresh directory, then reads, loads and reconciles by
// hand to see the kinds and sums behind the report. One expected list serves all formats, so a
// format that loses a date, sign or check number shows up under its name.
TEST(Reconcile, EveryFormatMatchesTheSameWay) {
    const std::vector<std::string> expected = {
        "12/10 2000.00+ to mark checking.act row 4",  // this month's salary, not the old one
        "12/12 10.00- to mark checking.act row 5",    // two equal amounts, two rows
        "12/14 10.00- to mark checking.act row 6",
        "12/15 5.00- marked before checking.act row 7",  // undated and marked: no match
        "12/20 300.00+ missing",
        "12/3 25.05- to mark checking.act row 1",
        "12/5 45.00- differs checking.act row 2",
    };
    for (const Format& f : FORMATS) {
        TempDir dir;
        write_account();
        write_file(f.file, f.make());
        CsvOptions options{f.options.size() == 1, {}};
        Statement st;
        std::string error;
        ASSERT_EQ(read_statement(f.file, options, st, error), 0) << f.name << ": " << error;
        AccountSeries series;
        ASSERT_EQ(read_account_series(".", series, error), 0) << error;
        Reconciliation r;
        reconcile_statement(series, st, r);
        EXPECT_EQ(outcome(series, st, r), expected) << f.name;
        ASSERT_EQ(r.outstanding.size(), 1u) << f.name;
        // File 1 is the second file, checking.act, as files count from 0; row 3 is check 104.
        // Check 103 is not outstanding although its amounts disagree, since the statement does
        // list it.
        EXPECT_EQ(r.outstanding[0].file, 1);
        EXPECT_EQ(r.outstanding[0].row, 3);
        ASSERT_TRUE(st.has_ending_balance) << f.name;
        EXPECT_MONEY(st.ending_balance, '+', 5104, 95) << f.name;
        // The marked rows give 1000.00 - 100.00 + 2000.00 - 5.00 = 2895.00. Marking rows 1, 4, 5
        // and 6 adds -25.05 + 2000.00 - 10.00 - 10.00, which makes 4849.95.
        EXPECT_MONEY(r.balance_now, '+', 2895, 0) << f.name;
        EXPECT_MONEY(r.balance_after, '+', 4849, 95) << f.name;
        // Statement less register: 5104.95 - 4849.95 = 255.00, which is the transfer of 300.00
        // less the unmarked check of 45.00.
        EXPECT_MONEY(r.difference, '+', 255, 0) << f.name;
        EXPECT_EQ(r.status, EXIT_DIFFERENCES) << f.name;
    }
}

TEST(Reconcile, ReportListsEachSectionInColumnsWithFileAndRow) {
    TempDir dir;
    write_account();
    write_file("december.ofx", ofx1());
    CommandRun run = run_command(reconcile_command, {"reconcile", "december.ofx"});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.err, "");
    // The last section sums as follows. The bank's side is 5104.95 - 12.00 = 5092.95. Every row,
    // marked or not, gives 4849.95 - 40.00 - 12.00 = 4797.95. The register lacks 295.00, the
    // transfer of 300.00 less the fee of 5.00, and check 103 differs by 5.00, so its side is
    // 5087.95. The 5.00 left over is the fee, counted once as row 7 and again as an item without a
    // match.
    EXPECT_EQ(run.out,
              "Statement: december.ofx (OFX), 7 items\n"
              "Account:   checking.001 to checking.act (2 files)\n"
              "\n"
              "Matched, already marked: 0\n"
              "\n"
              "Matched, not yet marked (--mark marks these): 4\n"
              "  checking.act row 1    0102    25.05-  12/03/2026  Rent\n"
              "  checking.act row 4          2000.00+  12/10/2026  Salary\n"
              "  checking.act row 5            10.00-  12/12/2026  ATM\n"
              "  checking.act row 6            10.00-  12/14/2026  ATM\n"
              "\n"
              "Amount differs (register, then statement): 1\n"
              "  checking.act row 2    0103    40.00-    45.00-  12/05/2026  Grocer\n"
              "\n"
              "On the statement, not in the register: 1\n"
              "  december.ofx line 28         300.00+  12/20/2026  Transfer in\n"
              "\n"
              "Only a row marked before has this amount (a difference, not a match): 1\n"
              "  december.ofx line 26           5.00-  12/15/2026  Fee, \"monthly\"  (marked "
              "before: checking.act row 7)\n"
              "\n"
              "In the register, not marked and not on the statement (outstanding): 1\n"
              "  checking.act row 3    0104    12.00-  Outstanding\n"
              "\n"
              "Statement ending balance:               5104.95+\n"
              "Register balance now:                   2895.00+\n"
              "Register balance after marking:         4849.95+\n"
              "Difference:                              255.00+\n"
              "\n"
              "As the bank reconciles it:\n"
              "  Statement ending balance              5104.95+\n"
              "  + deposits in transit                    0.00+\n"
              "  - outstanding checks and debits         12.00+\n"
              "  = adjusted bank balance               5092.95+\n"
              "  Register balance of every row         4797.95+\n"
              "  + items the register lacks             295.00+\n"
              "  + amount differences                     5.00-\n"
              "  = adjusted register balance           5087.95+\n"
              "  Left that no item explains               5.00+\n"
              "Differences remain.\n");
}

// In the file at path: the lines after the first line of from (which opens
// a line) up to the next line that starts with to.
std::string block_of(const std::string& path, const std::string& from, const std::string& to) {
    std::string text = read_file(path);
    // The newline put before from ties the match to the start of a line, which also means that a
    // block opening on the very first line of the file is not found.
    size_t start = text.find("\n" + from);
    if (start == std::string::npos) return "";
    // The search starts one past the newline just matched, so it finds the end of the opening line
    // and not that same newline again.
    start = text.find('\n', start + 1) + 1;
    size_t end = text.find("\n" + to, start);
    // The newline before the closing line is kept, so the block ends as printed output does.
    // Without a closing line the result is empty, as it is without an opening one.
    return end == std::string::npos ? "" : text.substr(start, end + 1 - start);
}

// The example report of the README and of the manual is what the command
// prints for that account and statement.
TEST(Reconcile, TheReadmeAndManualExampleIsTheReport) {
    TempDir dir;
    // With a date in its comment the marked fee matches the bank's fee of 12/15, where the undated
    // one is reported as a difference.
    write_account("12/08 Books", "12/15 Fee");
    std::vector<BankItem> items = DECEMBER;
    const char* names[] = {"Check 102",      "Check 103",   "ACME PAYROLL", "ATM withdrawal",
                           "ATM withdrawal", "Monthly fee", "Transfer in"};
    // The names go by position, one for each of the seven items. The loop runs to items.size(), so
    // an item added to DECEMBER needs a name here too.
    for (size_t i = 0; i < items.size(); ++i) items[i].name = names[i];
    write_file("december.csv", csv_comma_statement(items));
    CommandRun run = run_command(reconcile_command, {"reconcile", "december.csv"});
    EXPECT_EQ(run.status, 1) << run.err;

    const std::string source = TALVENO_SOURCE_DIR;
    std::string readme = block_of(source + "/README.md", "$ talveno reconcile december.csv", "```");
    // Only the first line of the opening text is dropped. In the manual that is .EX, so the
    // "Statement:" line stays in the block; in the README it is the command itself.
    std::string manual = block_of(source + "/man/talveno.1", ".EX\nStatement: december.csv", ".EE");
    ASSERT_FALSE(manual.empty());
    // The manual writes a minus sign as a backslash and a hyphen. Dropping the backslash leaves
    // the character the report prints, and each pass removes one, so the loop ends.
    for (size_t at; (at = manual.find("\\-")) != std::string::npos;) manual.erase(at, 1);
    EXPECT_EQ(readme, run.out);
    EXPECT_EQ(manual, run.out);
}

TEST(Reconcile, StatusZeroWhenTheBalanceAfterMarkingIsTheBanks) {
    TempDir dir;
    write_account("Outstanding", "12/15 Fee");
    std::vector<BankItem> clean = {DECEMBER[0], DECEMBER[2], DECEMBER[3], DECEMBER[4], DECEMBER[5]};
    write_file("clean.ofx", ofx2_statement(clean, "4849.95"));
    // A null balance makes a statement that states none. Every item still matches, yet the status
    // is 1 until --ending-balance supplies the figure.
    write_file("none.ofx", ofx2_statement(clean, nullptr));
    // The option wins over the balance in the file: clean.ofx says 4849.95, but 4,849.94 on the
    // command line gives 4849.94 - 4849.95 = 0.01-. The cases also cover a thousands comma, a
    // dollar sign, both ways of giving the value, and the option before and after the file name.
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* figure;
    } cases[] = {
        {{"reconcile", "clean.ofx"}, 0, "Difference:                                0.00+\n"},
        {{"reconcile", "--ending-balance", "4,849.94", "clean.ofx", "."},
         1,
         "Difference:                                0.01-\n"},
        {{"reconcile", "none.ofx"}, 1, "Statement ending balance:              not given\n"},
        {{"reconcile", "none.ofx", "--ending-balance=$4849.95"}, 0, "Reconciled.\n"},
    };
    for (const Case& c : cases) {
        CommandRun run = run_command(reconcile_command, c.args);
        EXPECT_EQ(run.status, c.status) << c.args[1] << "\n" << run.out << run.err;
        EXPECT_NE(run.out.find(c.figure), std::string::npos) << c.figure << "\nin\n" << run.out;
    }
}

TEST(Reconcile, TheAccountInAnotherDirectoryIsReadAndLeftAsItWas) {
    TempDir account;
    write_account();
    // Read by bare name, so this has to happen while the account's directory is still the current
    // one; the next TempDir takes its place.
    std::string before = read_file("checking.001") + read_file("checking.act");
    TempDir here;
    write_file("december.csv", csv1());
    CommandRun run = run_command(reconcile_command, {"reconcile", "december.csv", account.path()});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.out.find("Register balance after marking:         4849.95+"), std::string::npos)
        << run.out;
    EXPECT_EQ(
        read_file(account.path() + "/checking.001") + read_file(account.path() + "/checking.act"),
        before);
}

TEST(Reconcile, ColumnsNamedOnTheCommandLine) {
    TempDir dir;
    write_account();
    // The title line above the column names has to be skipped to find them. The options give
    // importe and SALDO in another case than the file does, and --column appears both with a space
    // and with an equals sign.
    write_file("stmt.csv",
               "Bank export\r\n"
               "Fecha,Concepto,Importe,Cheque,Saldo\r\n"
               "2026-12-03,Rent,-25.05,102,\"4,000.00\"\r\n");
    CommandRun run = run_command(reconcile_command,
                                 {"reconcile", "--column", "date=Fecha", "--column=amount=importe",
                                  "--column", "check=Cheque", "--column", "description=Concepto",
                                  "--column", "balance=SALDO", "stmt.csv"});
    // The columns are read, but the balances disagree: 2895.00 less the 25.05 to mark is 2869.95,
    // and the statement's 4000.00 is 1130.05 more.
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.out.find("  checking.act row 1  0102    25.05-  12/03/2026  Rent\n"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("Statement ending balance:               4000.00+"), std::string::npos)
        << run.out;
}

// Each item as "YYYY-MM-DD amount check description".
std::vector<std::string> items_of(const Statement& st) {
    // An item without a check number shows 0, and one without a description ends in a space, as
    // the expected lines for y.csv do.
    std::vector<std::string> out;
    for (const StatementItem& it : st.items)
        out.push_back(format_date(it.date, '-') + " " + register_money_text(it.amount) + " " +
                      std::to_string(it.check_number) + " " + it.description);
    return out;
}

TEST(Reconcile, CsvColumnsByTheirUsualNamesInAnyCaseAndOrderAndEveryDateForm) {
    // Four layouts of the same two items. A debit column without a sign, a minus sign and
    // parentheses all have to come out as 25.05-, and both 102 and #102 as check 102. The last
    // text opens with a UTF-8 byte order mark, which must not become part of the first column's
    // name.
    struct Case {
        const char* text;
        bool decimal_comma;
    } cases[] = {
        {"Transaction Date,Check #,Memo,Withdrawal,Deposit\n"
         "12/03/26,102,Rent,25.05,\n"
         "12/10/26,,Salary,,\"2,000.00\"\n",
         false},
        {"posting date;NAME;Withdrawals;Deposits;check number\n"
         "2026-12-03;Rent;25,05;;#102\n"
         "2026-12-10;Salary;;2.000,00;\n",
         true},
        {"Num,Payee,Amount,DATE\n"
         "102,Rent,(25.05),12/03/2026\n"
         ",Salary,$2000.00,12/10/2026\n",
         false},
        // A debit the bank writes with its minus sign still leaves the account.
        {"\xEF\xBB\xBF\"Date\",\"Check\",\"Description\",\"Debit\",\"Credit\"\r\n"
         "\"12/3/2026\",\"102\",\"Rent\",\"-25.05\",\"\"\r\n"
         "\"12/10/2026\",\"\",\"Salary\",\"\",\"2000\"\r\n",
         false},
    };
    const std::vector<std::string> expected = {"2026-12-03 25.05- 102 Rent",
                                               "2026-12-10 2000.00+ 0 Salary"};
    for (const Case& c : cases) {
        TempDir dir;
        write_file("s.csv", c.text);
        Statement st;
        std::string error;
        ASSERT_EQ(read_statement("s.csv", CsvOptions{c.decimal_comma, {}}, st, error), 0)
            << c.text << error;
        EXPECT_EQ(st.format, "CSV");
        EXPECT_EQ(items_of(st), expected) << c.text;
        EXPECT_EQ(st.items[1].line, 3) << c.text;
    }
    // Two-digit years: 70 to 99 are the 1900s, 00 to 69 the 2000s.
    TempDir dir;
    // February 29 also tells the centuries apart: 2000 was a leap year and 1900 was not, so the
    // date exists only if 00 is read as 2000.
    write_file("y.csv", "Date,Amount\n01/02/70,1.00\n12/31/69,2.00\n02/29/00,3.00\n");
    Statement st;
    std::string error;
    ASSERT_EQ(read_statement("y.csv", CsvOptions{false, {}}, st, error), 0) << error;
    EXPECT_EQ(items_of(st), (std::vector<std::string>{"1970-01-02 1.00+ 0 ", "2069-12-31 2.00+ 0 ",
                                                      "2000-02-29 3.00+ 0 "}));
}

// The day the bank wrote, whatever time and zone follow it.
TEST(Reconcile, OfxDatesAreTheDaysTheBankWrote) {
    TempDir dir;
    std::string text = ofx2_statement({{"2026-12-03", "-1.00", 0, "a", ""},
                                       {"2026-12-04", "-2.00", 0, "b", ""},
                                       {"2026-12-05", "-3.00", 0, "c", ""}},
                                      "0.00");
    // Each time would move its item to another day if it were converted to UTC: 22:00 on the 4th
    // at -5 is 03:00 on the 5th, and midnight on the 5th at +13 is 11:00 on the 4th. The first
    // item keeps its plain date.
    for (const auto& [day, with_time] :
         {std::pair<std::string, std::string>{"20261204", "20261204220000.000[-5:EST]"},
          {"20261205", "20261205000000[+13:NZDT]"}}) {
        size_t at = text.find("<DTPOSTED>" + day);
        ASSERT_NE(at, std::string::npos);
        // The tag is 10 characters long and the plain date 8, so only the date is replaced.
        text.replace(at + 10, 8, with_time);
    }
    write_file("s.ofx", text);
    Statement st;
    std::string error;
    ASSERT_EQ(read_statement("s.ofx", CsvOptions{false, {}}, st, error), 0) << error;
    EXPECT_EQ(items_of(st),
              (std::vector<std::string>{"2026-12-03 1.00- 0 a", "2026-12-04 2.00- 0 b",
                                        "2026-12-05 3.00- 0 c"}));
}

TEST(Reconcile, TheBanksTextReachesTheTerminalWithoutControlCharacters) {
    TempDir dir;
    write_account();
    // The literal is split after \x9b because a hex escape takes in every hex digit that follows,
    // and the 2 of "2J" would become part of it.
    write_file("stmt.csv",
               "Date,Description,Amount\n"
               "12/20/2026,\"\x1b]0;title\x07\xc2\x9b"
               "2J Caf\xc3\xa9 caf\xe9\",300.00\n");
    CommandRun run = run_command(reconcile_command, {"reconcile", "stmt.csv"});
    EXPECT_EQ(run.status, 1) << run.err;
    // Each refused byte becomes one question mark: escape, bell, both bytes of the control
    // character C2 9B, and the lone E9, which is not valid UTF-8. The properly encoded C3 A9
    // passes through unchanged.
    EXPECT_NE(run.out.find("12/20/2026  ?]0;title???2J Caf\xc3\xa9 caf?\n"), std::string::npos)
        << run.out;
}

TEST(Reconcile, ABadStatementNamesTheFileTheLineAndTheField) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> options;
        const char* message;
    } cases[] = {
        {"notes.txt",
         "Dear customer,\nyour statement follows.\n",
         {},
         "notes.txt:1: not a statement this program reads"},
        {"a.csv", "Date,Description\n12/03/2026,Rent\n", {}, "a.csv:1: no Amount column"},
        {"b.csv",
         "x\nDate,Amount\n12/03/2026,-25.05\n12/04/2026,12.3.4\n",
         {},
         "b.csv:4: Amount: \"12.3.4\" is not an amount"},
        {"c.csv",
         "Date,Amount\n12/03/2026,\"25,05\"\n",
         {},
         "c.csv:2: Amount: \"25,05\" is not an amount (--decimal-comma reads 1.234,56)"},
        {"d.csv",
         "Date;Debit;Credit\n2026-12-03;5,00;\n2026-13-01;1,00;\n",
         {"--decimal-comma"},
         "d.csv:3: Date: \"2026-13-01\" is not a date"},
        // A balance without an amount; a line with neither is no item.
        {"e.csv",
         "Date,Debit,Credit,Balance\n12/03/2026,,,1.00\n",
         {},
         "e.csv:2: Debit, Credit: no amount"},
        {"f.csv",
         "Date,Amount\n12/03/2026,\"-25.05\n",
         {},
         "f.csv:2: a quoted field is not closed"},
        {"g.csv",
         "Date,Amount\n",
         {"--column", "check=Cheque"},
         "g.csv:1: no column \"Cheque\" for --column check"},
        {"h.ofx",
         ofx1_statement({{"2026-12-03", "abc", 0, "X", ""}}, "1.00"),
         {},
         "h.ofx:17: TRNAMT: \"abc\" is not an amount"},
        {"i.ofx",
         ofx2_statement({{"2026-12-03", "1e3", 0, "X", ""}}, "1.00"),
         {},
         "i.ofx:9: TRNAMT: \"1e3\" is not an amount"},
        {"j.ofx", ofx1_statement({}, "12.345"), {}, "j.ofx:17: BALAMT: \"12.345\" is not"},
        {"k.ofx",
         "OFXHEADER:100\r\nDATA:OFXSGML\r\n\r\n<OFX>\r\n</OFX>\r\n",
         {},
         "k.ofx:1: OFX: no bank statement could be read"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        // A sound account is in place, so the statement is what the command fails on.
        write_account();
        write_file(c.name, c.text);
        std::vector<std::string> args = {"reconcile"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(c.name);
        CommandRun run = run_command(reconcile_command, args);
        EXPECT_EQ(run.status, 2) << c.name << "\n" << run.out;
        // Nothing may be printed before the whole statement is read: b.csv and d.csv have a good
        // line ahead of the bad one, and still no part of a report appears.
        EXPECT_EQ(run.out, "") << c.name;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.message << "\ngot " << run.err;
    }
}

TEST(Reconcile, UsageErrorsEndWithStatus2) {
    TempDir dir;
    write_account();
    // In order: no statement, one name more than a statement and a directory, a column field that
    // does not exist, a column without an equals sign, a balance that is no amount, an unknown
    // option, and a statement file that is not there.
    const std::vector<std::string> cases[] = {
        {"reconcile"},
        {"reconcile", "a", "b", "c"},
        {"reconcile", "--column", "when=Date", "x.csv"},
        {"reconcile", "--column", "date", "x.csv"},
        {"reconcile", "--ending-balance", "lots", "x.csv"},
        {"reconcile", "--frobnicate", "x.csv"},
        {"reconcile", "missing.csv"},
    };
    for (const auto& args : cases) {
        CommandRun run = run_command(reconcile_command, args);
        EXPECT_EQ(run.status, 2) << args.back();
        EXPECT_NE(run.err.find("talveno reconcile: "), std::string::npos) << run.err;
    }
}

}  // namespace
