// The journal forms read back by the programs they are for: an account of
// three files over more than two years, each row's true day known here.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "command_capture.h"
#include "export/export_command.h"
#include "series_maker.h"
#include "support/test_support.h"

namespace {

// A row of the account with the day it really happened.
struct DatedRow {
    RowSpec row;
    const char* day;  // YYYY-MM-DD
};

// The rows leave out row 0, since the opening is kept apart in OPENING. The saved day is written
// MM/DD/YY, unlike the rows' true days.
struct DatedFile {
    std::vector<DatedRow> rows;
    const char* saved;
};

// Typed a day out of order, a row without a date, a void check, a row
// naming its year, and files saved well after their last row.
const DatedRow OPENING{{0, 'O', '+', 1000, 0, ""}, "2025-01-03"};
// In the second file "01/02 Rent" is of 2026, though the saved day 01/10/27 alone would allow
// 2027; only the later rows of May and December show the year. "Cash" takes the day of the row
// before it. The first file sets the same trap with 01/03 and a saved day of 01/05/26.
const std::vector<DatedFile> ACCOUNT = {
    {{{{101, 'O', '-', 500, 0, "01/03 Rent"}, "2025-01-03"},
      {{0, 'O', '+', 1200, 0, "01/15 Pay"}, "2025-01-15"},
      {{102, 'O', '-', 500, 0, "02/03 Rent"}, "2025-02-03"},
      {{0, 'O', '-', 40, 0, "02/02 Gas"}, "2025-02-02"},
      {{103, 'O', '-', 75, 25, "03/10 Shop \"big\""}, "2025-03-10"},
      {{0, 'O', '+', 1200, 0, "06/30 Pay"}, "2025-06-30"},
      {{104, 'O', '-', 300, 0, "11/28 Gifts; cash"}, "2025-11-28"},
      {{0, ' ', '-', 60, 0, "12/30 Party"}, "2025-12-30"}},
     "01/05/26"},
    {{{{105, 'O', '-', 500, 0, "01/02 Rent"}, "2026-01-02"},
      {{0, ' ', '-', 20, 0, "Cash"}, "2026-01-02"},
      {{0, 'O', '+', 1200, 0, "05/05 Pay"}, "2026-05-05"},
      {{0, ' ', '+', 500, 0, "12/15 Bonus"}, "2026-12-15"},
      {{0, 'O', '-', 5, 0, "12/31 Fee"}, "2026-12-31"}},
     "01/10/27"},
    {{{{106, ' ', '-', 500, 0, "01/03 Rent"}, "2027-01-03"},
      {{107, ' ', '-', 0, 0, "01/04 VOID"}, "2027-01-04"},
      {{108, ' ', '-', 45, 50, "02/14 Flowers"}, "2027-02-14"},
      {{0, ' ', '+', 10, 0, "02/12/27 Late"}, "2027-02-12"}},
     "02/20/27"},
};

// The amount is held without its sign, which is a character of its own. Whole cents keep the sums
// exact: '-', 75, 25 gives -7525.
long cents_of(const RowSpec& r) {
    long v = static_cast<long>(r.dollars) * 100 + r.cents;
    return r.sign == '-' ? -v : v;
}

// "1,234.56", "-0.07", "0": cents.
long cents_of_text(std::string text) {
    // Keeps digits and the point and notes a minus apart, as "-0.07" has a whole part of 0 that
    // could not carry the sign. The added "00" makes "5.5" 50 cents. Letters drop out, so a
    // balance line may keep its account name as long as the name has no digit, point or dash. Text
    // without a digit makes stol throw.
    std::string digits;
    bool negative = false;
    for (char c : text) {
        if (c == '-') negative = true;
        if ((c >= '0' && c <= '9') || c == '.') digits += c;
    }
    size_t dot = digits.find('.');
    long whole = std::stol(digits.substr(0, dot));
    long cents =
        dot == std::string::npos ? 0 : std::stol((digits.substr(dot + 1) + "00").substr(0, 2));
    long v = whole * 100 + cents;
    return negative ? -v : v;
}

std::vector<std::string> fields_of(const std::string& line, char separator) {
    // Starts with one empty field, so "a,,b" gives three fields and an empty line gives one.
    // Quotes are dropped but not obeyed: a separator inside them still splits, so this suits only
    // fields without one.
    std::vector<std::string> out(1);
    for (char c : line) {
        if (c == separator)
            out.emplace_back();
        else if (c != '"')
            out.back() += c;
    }
    return out;
}

// The answers in signed cents, worked out from the true days in the fixture and not from the
// export. The months are keyed "YYYY-MM": January 2025 holds 1000.00 - 500.00 + 1200.00, or
// 170000.
struct Expected {
    long total = 0;    // the register's Tot
    long balance = 0;  // its Bal: the marked rows
    std::map<std::string, long> by_month;
};

Expected write_account() {
    std::vector<FileSpec> files;
    Expected e;
    auto count = [&](const DatedRow& r) {
        long v = cents_of(r.row);
        e.total += v;
        if (r.row.mark != ' ') e.balance += v;
        e.by_month[std::string(r.day).substr(0, 7)] += v;
    };
    // The opening counts like a row: it is marked, so it goes into the total, the balance and its
    // month.
    count(OPENING);
    for (const DatedFile& f : ACCOUNT) {
        FileSpec file{{}, f.saved};
        for (const DatedRow& r : f.rows) {
            file.rows.push_back(r.row);
            count(r);
        }
        files.push_back(file);
    }
    SeriesTotals totals = write_series(OPENING.row, files);
    // The fixture's own arithmetic agrees with the register's.
    long tot = (static_cast<long>(totals.total.dollars) * 100 + totals.total.cents) *
               (totals.total.sign == '-' ? -1 : 1);
    // EXPECT and not ASSERT, since a fatal check can only stand in a function that returns void.
    EXPECT_EQ(tot, e.total);
    return e;
}

std::string exported(const std::vector<std::string>& args) {
    CommandRun run = run_command(export_command, args);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    return run.out;
}

TEST(ExportTools, HledgerFindsTheDatesInOrderAndEachMonthsTrueChange) {
    TempDir dir;
    Expected want = write_account();
    write_file("j.journal", exported({"export", "--format=ledger"}));
    // The register has 02/03 before 02/02, so this passes only if the export puts its transactions
    // in order of date.
    CommandRun ordered = run_shell("hledger -f j.journal check ordereddates");
    EXPECT_EQ(ordered.status, 0) << ordered.err;
    EXPECT_EQ(ordered.err, "");
    CommandRun monthly =
        run_shell("hledger -f j.journal balance Assets:Checking -M -O csv --layout=tidy");
    ASSERT_EQ(monthly.status, 0) << monthly.err;
    std::map<std::string, long> got;
    for (const std::string& line : text_lines(monthly.out)) {
        std::vector<std::string> f = fields_of(line, ',');
        // Passes over the header and any shorter line; the month is in the second column and the
        // amount in the sixth.
        if (f.size() < 6 || f[0] != "Assets:Checking") continue;
        long v = cents_of_text(f[5]);
        // The report also lists months without a change, so zeros are left out here and on the
        // expected side alike.
        if (v != 0) got[f[1]] = v;
    }
    std::map<std::string, long> nonzero;
    for (const auto& [month, v] : want.by_month)
        if (v != 0) nonzero[month] = v;
    EXPECT_EQ(got, nonzero) << monthly.out;
    EXPECT_EQ(got.begin()->first, "2025-01");
    EXPECT_EQ(got.rbegin()->first, "2027-02");
}

TEST(ExportTools, LedgerGivesEachYearsChangeTheTotAndTheBal) {
    TempDir dir;
    Expected want = write_account();
    write_file("j.journal", exported({"export", "--format=ledger"}));
    std::map<std::string, long> by_year;
    for (const auto& [month, v] : want.by_month) by_year[month.substr(0, 4)] += v;
    struct Query {
        std::string options;
        long want;
    };
    // An empty option asks for the plain total, 2564.25, and --cleared for the marked rows,
    // 2679.75. The years follow as 1924.75 for 2025, 1175.00 for 2026 and -535.50 for 2027, so a
    // row dated into the wrong year shifts two of them.
    std::vector<Query> queries = {{"", want.total}, {"--cleared", want.balance}};
    for (const auto& [year, v] : by_year) queries.push_back({"-p " + year, v});
    for (const Query& q : queries) {
        CommandRun run =
            run_shell("ledger -f j.journal --strict " + q.options + " balance Assets:Checking");
        EXPECT_EQ(run.status, 0) << q.options << run.err;
        EXPECT_EQ(run.err, "") << q.options;
        // Must stop the test when there is no output, because the first line is read next.
        ASSERT_FALSE(run.out.empty()) << q.options;
        EXPECT_EQ(cents_of_text(text_lines(run.out)[0]), q.want) << q.options << "\n" << run.out;
    }
}

TEST(ExportTools, BeanCheckAcceptsTheFileWithTheTotTheBalAndTheChecks) {
    TempDir dir;
    Expected want = write_account();
    write_file("a.beancount", exported({"export", "--format=beancount"}));
    CommandRun check = run_shell("bean-check a.beancount");
    EXPECT_EQ(check.status, 0) << check.out << check.err;
    // bean-check prints nothing for a file it accepts, so both streams have to be empty.
    EXPECT_EQ(check.out + check.err, "");
    // Runs one query and returns its rows as raw CSV lines, without the header and without
    // trailing blanks or carriage returns. The select stands in double quotes for the shell, so
    // texts inside it use single quotes.
    auto query = [](const std::string& select) {
        CommandRun run = run_shell("bean-query -f csv a.beancount \"" + select + "\"");
        EXPECT_EQ(run.status, 0) << select << run.err;
        std::vector<std::string> lines = text_lines(run.out);
        if (!lines.empty()) lines.erase(lines.begin());  // the header
        for (std::string& l : lines)
            while (!l.empty() && (l.back() == ' ' || l.back() == '\r')) l.pop_back();
        return lines;
    };
    // Limits a query to the register's own side. Each transaction balances to zero, so a sum over
    // all accounts would say nothing.
    const std::string mine = "account = 'Assets:Checking'";
    std::vector<std::string> total = query("SELECT sum(number(units(position))) WHERE " + mine);
    ASSERT_EQ(total.size(), 1u);
    EXPECT_EQ(cents_of_text(total[0]), want.total);
    std::vector<std::string> cleared =
        query("SELECT sum(number(units(position))) WHERE flag = '*' AND " + mine);
    ASSERT_EQ(cleared.size(), 1u);
    EXPECT_EQ(cents_of_text(cleared[0]), want.balance);
    // Each month's change, by beancount's own reading of the dates.
    std::map<std::string, long> months;
    for (const std::string& line : query("SELECT year, month, sum(number(units(position))) WHERE " +
                                         mine + " GROUP BY year, month")) {
        std::vector<std::string> f = fields_of(line, ',');
        ASSERT_EQ(f.size(), 3u) << line;
        char key[16];
        // The query gives the month as a plain number; padding turns 2025 and 1 into "2025-01",
        // the form of the by_month keys.
        std::snprintf(key, sizeof key, "%s-%02d", f[0].c_str(), std::stoi(f[1]));
        months[key] = cents_of_text(f[2]);
    }
    EXPECT_EQ(months, want.by_month);
    // Unmarked rows are flagged '!', and every check keeps its number.
    std::vector<std::string> pending = query("SELECT narration WHERE flag = '!' AND " + mine);
    size_t unmarked = 0;
    for (const DatedFile& f : ACCOUNT)
        for (const DatedRow& r : f.rows) unmarked += r.row.mark == ' ' ? 1 : 0;
    // Pins the fixture itself: 1, 2 and 4 unmarked rows in the three files. The opening is marked
    // and needs no count.
    EXPECT_EQ(unmarked, 7u);
    EXPECT_EQ(pending.size(), unmarked);
    // Check 107 has an amount of zero and must still be listed, so a void check is not dropped.
    std::vector<std::string> checks =
        query("SELECT any_meta('check') WHERE " + mine + " AND any_meta('check') != NULL");
    EXPECT_EQ(checks,
              (std::vector<std::string>{"101", "102", "103", "104", "105", "106", "107", "108"}));
    std::vector<std::string> quoted =
        query("SELECT narration WHERE any_meta('check') = 103 AND " + mine);
    ASSERT_EQ(quoted.size(), 1u);
    // The line is still CSV, hence the outer quotes and the doubled ones; the narration itself is
    // 03/10 Shop "big".
    EXPECT_EQ(quoted[0], "\"03/10 Shop \"\"big\"\"\"");
}

TEST(ExportTools, FinanceQifReadsTheBankRegister) {
    TempDir dir;
    write_account();
    write_file("a.qif", exported({"export", "--format=qif"}));
    EXPECT_EQ(read_file("a.qif").rfind("!Type:Bank\n", 0), 0u);
    // Prints one line for each record, with fields joined by bars. A field the record lacks
    // becomes an empty text, so a row without a check number still has its column.
    write_file("read.pl",
               "use strict; use Finance::QIF;\n"
               "my $q = Finance::QIF->new(file => 'a.qif');\n"
               "while (my $r = $q->next) {\n"
               "  print join('|', $r->{header}, map { $r->{$_} // '' }\n"
               "    qw(date transaction number status payee)), \"\\n\";\n"
               "}\n");
    CommandRun run = run_shell("perl read.pl");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // In date order, the rows of a day as the register has them.
    std::vector<std::pair<std::string, std::string>> want;
    // Builds the line the script should print, such as "Type:Bank|01/03/2025|-500.00|101|X|01/03
    // Rent". The mark O becomes the cleared status X.
    auto add = [&](const DatedRow& r, const std::string& payee) {
        std::string day = r.day;
        long v = cents_of(r.row);
        char amount[32];
        // The minus is printed apart because whole division loses it below a dollar: -7 / 100 is
        // 0.
        std::snprintf(amount, sizeof amount, "%s%ld.%02ld", v < 0 ? "-" : "",
                      (v < 0 ? -v : v) / 100, (v < 0 ? -v : v) % 100);
        std::string line = "Type:Bank|" + day.substr(5, 2) + "/" + day.substr(8, 2) + "/" +
                           day.substr(0, 4) + "|" + amount + "|" +
                           (r.row.number ? std::to_string(r.row.number) : "") + "|" +
                           (r.row.mark == 'O' ? "X" : "") + "|" + payee;
        want.emplace_back(day, line);
    };
    add(OPENING, "Opening Balance");
    for (const DatedFile& f : ACCOUNT)
        for (const DatedRow& r : f.rows) add(r, r.row.comment);
    // Compares the days alone, whose YYYY-MM-DD text sorts as dates. Stability keeps the opening
    // before the rent of the same day, where comparing whole pairs would go by the text of the
    // lines.
    std::stable_sort(want.begin(), want.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> want_lines;
    for (const auto& w : want) want_lines.push_back(w.second);
    EXPECT_EQ(text_lines(run.out), want_lines);
}

TEST(ExportCsvGuard, PythonsCsvReadsFormulaCommentsAsText) {
    TempDir dir;
    const char* comments[] = {"=SUM(A1:A9)",       "+1 555 0100", "-2 fee",    "@cmd",
                              "Plain, \"quoted\"", "'kept",       "12/03 a=b", "\t tab"};
    std::vector<RowSpec> rows;
    // Equal amounts of -1.00 also show that a leading minus in the amount column gets no
    // apostrophe, while the comment "-2 fee" does.
    for (const char* c : comments) rows.push_back({0, ' ', '-', 1, 0, c});
    write_series({0, ' ', '+', 100, 0, "=opening"}, {{rows, "12/20/26"}});
    write_file("a.csv", exported({"export"}));
    write_file("read.py",
               "import csv\n"
               "with open('a.csv', newline='', encoding='utf-8') as f:\n"
               "    for row in list(csv.reader(f))[1:]:\n"
               "        print(row[4] + '|' + row[7])\n");
    // The script prints the amount and the comment of each row after the header. "12/03 a=b" stays
    // as it is because its sign is not at the start, and "'kept" gets no second apostrophe.
    CommandRun run = run_shell("python3 read.py");
    ASSERT_EQ(run.status, 0) << run.err;
    // Amounts stay numbers; a comment a spreadsheet would run gets its '.
    // The tab byte is shown as its glyph, never as a tab.
    EXPECT_EQ(
        text_lines(run.out),
        (std::vector<std::string>{"100.00|'=opening", "-1.00|'=SUM(A1:A9)", "-1.00|'+1 555 0100",
                                  "-1.00|'-2 fee", "-1.00|'@cmd", "-1.00|Plain, \"quoted\"",
                                  "-1.00|'kept", "-1.00|12/03 a=b", "-1.00|\xE2\x97\x8B tab"}));
}

}  // namespace
