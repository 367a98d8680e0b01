#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "command_capture.h"
#include "console/clock.h"
#include "files/account_file.h"
#include "files/account_lock.h"
#include "files/file_names.h"
#include "files/save.h"
#include "reconcile/reconcile_command.h"
#include "reconcile_child.h"
#include "series_maker.h"
#include "statement_files.h"
#include "support/child_run.h"
#include "support/money_check.h"
#include "support/test_support.h"

namespace {

// Three files with unmarked rows in the first and the last; the statement
// lists those, so marking changes the first file, carries through the
// second and ends in the active file. The deposits carry their dates, so
// that once marked they still match the same statement run again.
void write_three_files() {
    write_series(
        {0, 'O', '+', 500, 0, ""},
        {{{{101, ' ', '-', 100, 0, "Check in 001"},
           {0, 'O', '+', 50, 0, "Old deposit"},
           {0, ' ', '+', 0, 29, "10/20 Interest"}},
          "10/31/26"},
         {{{102, ' ', '-', 20, 0, "Not on statement"}, {0, 'O', '-', 1, 0, "Fee"}}, "11/30/26"},
         {{{103, ' ', '-', 1234, 56, "Big check"},
           {0, ' ', '+', 2000, 0, "12/15 Salary"},
           {104, ' ', '-', 7, 7, "Outstanding"}},
          "12/31/26"}});
}

const std::vector<BankItem> STATEMENT = {
    {"2026-10-05", "-100.00", 101, "Check 101", "0"},
    {"2026-10-20", "0.29", 0, "Interest", "0"},
    {"2026-12-10", "-1234.56", 103, "Check 103", "0"},
    {"2026-12-15", "2000.00", 0, "Payroll", "0"},
};

// Every file of the series through the program's own loader.
std::vector<Register> load_series() {
    std::vector<Register> files;
    for (const char* name : {"checking.001", "checking.002", "checking.act"}) {
        load_as(name);
        files.push_back(reg);
    }
    return files;
}

// The names in the current directory: a save that left a temporary file or
// a record of renames behind would show here.
std::set<std::string> directory_names() {
    std::set<std::string> names;
    DIR* d = opendir(".");
    if (d == nullptr) return names;
    // The lock file stays, as the program leaves it.
    while (dirent* e = readdir(d))
        if (std::strcmp(e->d_name, "checking.lck") != 0) names.insert(e->d_name);
    closedir(d);
    return names;
}

std::string all_bytes() {
    return read_file("checking.001") + read_file("checking.002") + read_file("checking.act");
}

TEST(ReconcileMark, MarksTheMatchesAndCarriesTheBalancesThroughLaterFiles) {
    TempDir dir;
    write_three_files();
    write_file("stmt.ofx", ofx1_statement(STATEMENT, "1214.73"));
    std::string act_before = read_file("checking.act");
    std::vector<Register> before = load_series();
    clock_fix("01/02/27", "08:30:00");
    CommandRun run = reconcile_in_child({"reconcile", "--mark", "stmt.ofx"});
    clock_fix("", "");
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("Marked 4 rows and saved checking.001, checking.002, checking.act"),
              std::string::npos)
        << run.out;

    std::vector<Register> after = load_series();
    const int marked_rows[3][2] = {{1, 3}, {0, 0}, {1, 2}};
    Money previous = make_money('+', 0, 0);
    for (size_t f = 0; f < 3; ++f) {
        const Register& a = after[f];
        const Register& b = before[f];
        EXPECT_EQ(a.entry_count, b.entry_count);
        EXPECT_STREQ(a.last_date, "01/02/27") << f;
        int last = a.entry_count + (f == 2 ? 1 : 0) - 1;
        for (int i = 0; i <= last; ++i) {
            const Entry& x = a.slots[i];
            const Entry& y = b.slots[i];
            EXPECT_EQ(x.number, y.number) << f << " row " << i;
            EXPECT_TRUE(money_equal(x.amount, y.amount)) << f << " row " << i;
            EXPECT_TRUE(money_equal(x.total, y.total)) << f << " row " << i;
            EXPECT_EQ(std::string(x.comment, 19), std::string(y.comment, 19));
            bool now_marked = i == marked_rows[f][0] || i == marked_rows[f][1];
            if (now_marked && i != 0) {
                EXPECT_EQ(x.mark, 'O') << f << " row " << i;
                EXPECT_EQ(y.mark, ' ');
            } else {
                EXPECT_EQ(x.mark, y.mark) << f << " row " << i;
            }
            // The balance column as the recomputation defines it.
            if (i == 0) {
                if (f > 0) {
                    EXPECT_TRUE(money_equal(x.balance, previous)) << f;
                }
            } else {
                Money want = x.mark == ' ' ? a.slots[i - 1].balance
                                           : add_money(a.slots[i - 1].balance, x.amount);
                EXPECT_TRUE(money_equal(x.balance, want)) << f << " row " << i << show(x.balance);
            }
        }
        previous = a.slots[a.entry_count - 1].balance;
    }
    // 500 + 50 - 1 marked before; -100 + 0.29 - 1234.56 + 2000 now.
    EXPECT_MONEY(after[2].slots[after[2].entry_count].balance, '+', 1214, 73);
    // The save's backup rotation: the active file's previous contents.
    EXPECT_EQ(read_file("checking.old"), act_before);
    EXPECT_FALSE(path_exists("checking.bad"));

    // The same statement again: everything already marked, nothing to do.
    std::string saved = all_bytes();
    CommandRun again =
        reconcile_in_child({"reconcile", "--mark", "stmt.ofx", "--ending-balance=1214.73"});
    EXPECT_EQ(again.status, 0) << again.out << again.err;
    EXPECT_NE(again.out.find("Matched, already marked: 4\n"), std::string::npos) << again.out;
    EXPECT_NE(again.out.find("Nothing to mark; no file was changed."), std::string::npos);
    EXPECT_EQ(all_bytes(), saved);
}

// A closed file without any check number was refused ("a closed file
// without a check number cannot be saved"), as the program's own save ended
// with 67. It hands on no number now, as that save does, and is marked.
TEST(ReconcileMark, RegressClosedFileWithoutCheckNumbersIsMarked) {
    TempDir dir;
    write_series({0, 'O', '+', 500, 0, ""},
                 {{{{0, ' ', '+', 50, 0, "Deposit"}, {0, ' ', '-', 20, 0, "Cash"}}, "10/31/26"},
                  {{{0, ' ', '+', 7, 0, "Later"}}, "11/30/26"}});
    write_file("stmt.ofx", ofx1_statement({{"2026-10-05", "50.00", 0, "Deposit", "0"}}, "550.00"));
    CommandRun run = reconcile_in_child({"reconcile", "--mark", "stmt.ofx"});
    EXPECT_NE(run.out.find("Marked 1 row and saved checking.001, checking.act"), std::string::npos)
        << run.out << run.err;
    EXPECT_EQ(run.err.find("without a check number"), std::string::npos) << run.err;
    load_as("checking.001");
    EXPECT_EQ(reg.slots[1].mark, 'O');
    load_as("checking.act");
    EXPECT_EQ(reg.slots[0].number, 0);
    EXPECT_MONEY(reg.slots[0].balance, '+', 550, 0);
    EXPECT_MONEY(reg.slots[1].balance, '+', 550, 0);
}

// The files --mark writes are the bytes talveno writes for the same marks:
// here every balance comes from recomputing each file whole, and the save
// of the first file carries them through the later ones from the disk.
TEST(ReconcileMark, WritesWhatTheProgramsOwnSaveWritesForTheSameMarks) {
    const char* const names[] = {"checking.001", "checking.002", "checking.act"};
    clock_fix("01/02/27", "08:30:00");
    TempDir by_command;
    write_three_files();
    write_file("stmt.ofx", ofx1_statement(STATEMENT, "1214.73"));
    CommandRun run = reconcile_in_child({"reconcile", "--mark", "stmt.ofx"});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    std::vector<std::string> marked;
    for (const char* name : names) marked.push_back(read_file(name));

    TempDir by_program;
    write_three_files();
    load_as("checking.act");
    for (int row : {1, 2}) reg.slots[row].mark = 'X';
    recompute_balances_after(0);
    write_file("checking.act", format_account_text());
    load_as("checking.001");
    for (int row : {1, 3}) reg.slots[row].mark = 'X';
    recompute_balances_after(0);
    ASSERT_EQ(save_series("checking.001", OLD_FILE_NAME, BAD_FILE_NAME), SAVE_OK);
    clock_fix("", "");
    for (size_t f = 0; f < 3; ++f) EXPECT_EQ(read_file(names[f]), marked[f]) << names[f];
}

// A record of renames left by a run that died: the report alone refuses to
// read a series that may be half renamed; --mark first settles it, as the
// program does at start (a record never completed is dropped), then marks.
TEST(ReconcileMark, AnInterruptedSaveIsSettledBeforeMarking) {
    TempDir dir;
    write_three_files();
    write_file("stmt.ofx", ofx1_statement(STATEMENT, "1214.73"));
    write_file("checking.txn", "");
    CommandRun report = reconcile_in_child({"reconcile", "stmt.ofx"});
    EXPECT_EQ(report.status, 2);
    EXPECT_NE(report.err.find("checking.txn: a save of several files is under way"),
              std::string::npos)
        << report.err;
    CommandRun run = reconcile_in_child({"reconcile", "--mark", "stmt.ofx"});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("Marked 4 rows"), std::string::npos) << run.out;
    EXPECT_FALSE(path_exists("checking.txn"));
}

TEST(ReconcileMark, RefusedWhileTalvenoHasTheAccountOpen) {
    TempDir dir;
    write_three_files();
    write_file("stmt.ofx", ofx1_statement(STATEMENT, "1214.73"));
    std::string before = all_bytes();
    HoldingChild holder([] { return acquire_account_lock() == LOCK_ACQUIRED; });
    ASSERT_GT(holder.pid, 0);
    CommandRun run = reconcile_in_child({"reconcile", "--mark", "stmt.ofx"});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("Another talveno is using the account"), std::string::npos) << run.err;
    EXPECT_EQ(all_bytes(), before);
    EXPECT_FALSE(path_exists("checking.old"));
    holder.stop();

    // Once the program has ended, the same command marks.
    CommandRun later = reconcile_in_child({"reconcile", "--mark", "stmt.ofx"});
    EXPECT_EQ(later.status, 0) << later.err;
    EXPECT_NE(all_bytes(), before);
}

TEST(ReconcileMark, ASeriesTheRecomputationWouldChangeIsRefusedUntouched) {
    TempDir dir;
    write_three_files();
    // A stored total that does not follow from the rows: saving would rewrite it.
    load_as("checking.002");
    reg.slots[2].total = add_money(reg.slots[2].total, make_money('+', 1, 0));
    write_file("checking.002", format_account_text());
    write_file("stmt.ofx", ofx1_statement(STATEMENT, "1214.73"));
    std::string before = all_bytes();
    CommandRun run = reconcile_in_child({"reconcile", "--mark", "stmt.ofx"});
    EXPECT_EQ(run.status, 2) << run.out;
    EXPECT_NE(run.err.find("checking.002 row 2: its stored total"), std::string::npos) << run.err;
    EXPECT_EQ(all_bytes(), before);
    EXPECT_FALSE(path_exists("checking.old"));
}

// The same for the active file, whose totals marking never recomputes when
// no earlier file hands it a carry-over: the statement lists only its rows,
// and its last row's total is off by 1.00.
TEST(ReconcileMark, AnActiveFileWithAStoredTotalOffIsRefusedUntouched) {
    TempDir dir;
    write_three_files();
    load_as("checking.act");
    reg.slots[3].total = add_money(reg.slots[3].total, make_money('+', 1, 0));
    reg.slots[4].total = add_money(reg.slots[4].total, make_money('+', 1, 0));
    write_file("checking.act", format_account_text());
    write_file("stmt.ofx", ofx1_statement({STATEMENT[2], STATEMENT[3]}, "1214.73"));
    std::string before = all_bytes();
    CommandRun run = reconcile_in_child({"reconcile", "--mark", "stmt.ofx"});
    EXPECT_EQ(run.status, 2) << run.out;
    EXPECT_NE(run.err.find("checking.act row 3: its stored total"), std::string::npos) << run.err;
    EXPECT_EQ(all_bytes(), before);
    EXPECT_FALSE(path_exists("checking.old"));
}

// The files are written in series order and the active file, far longer
// than the others, is refused by the disk: the closed file written before it
// must not be renamed into place either.
TEST(ReconcileMark, ASaveTheDiskRefusesMarksNothingInAnyFile) {
    TempDir dir;
    std::vector<RowSpec> many;
    for (int i = 0; i < 80; ++i) many.push_back({0, 'O', '+', 1, 0, "Old deposit"});
    many.push_back({0, ' ', '+', 2000, 0, "Salary"});
    write_series({0, 'O', '+', 500, 0, ""},
                 {{{{101, ' ', '-', 100, 0, "Check in 001"}}, "10/31/26"}, {many, "12/31/26"}});
    write_file("stmt.ofx", ofx1_statement({{"2026-10-05", "-100.00", 101, "Check 101", "0"},
                                           {"2026-12-15", "2000.00", 0, "Payroll", "0"}},
                                          "2480.00"));
    std::set<std::string> names_before = directory_names();
    std::string before = read_file("checking.001") + read_file("checking.act");
    size_t closed_size = read_file("checking.001").size();
    size_t active_size = read_file("checking.act").size();
    ASSERT_GT(active_size, closed_size + 3000);
    CommandRun run = reconcile_in_child({"reconcile", "--mark", "stmt.ofx"}, closed_size + 2000);
    EXPECT_EQ(run.status, 2) << run.out << run.err;
    EXPECT_NE(run.err.find("nothing was marked: checking.act could not be saved"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(read_file("checking.001") + read_file("checking.act"), before);
    EXPECT_EQ(directory_names(), names_before);

    // Without the limit the same command marks both files.
    CommandRun later = reconcile_in_child({"reconcile", "--mark", "stmt.ofx"});
    EXPECT_EQ(later.status, 0) << later.out << later.err;
    EXPECT_NE(later.out.find("Marked 2 rows and saved checking.001, checking.act"),
              std::string::npos)
        << later.out;
}

}  // namespace
