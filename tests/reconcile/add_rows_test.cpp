// reconcile --add: the statement's items the register lacks, typed in at the
// end of checking.act as the user would type them, the full file closed
// into the series as the continuation closes it, one change on the disk.
#include "reconcile/add_rows.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "command_capture.h"
#include "console/clock.h"
#include "files/account_file.h"
#include "files/account_lock.h"
#include "files/file_names.h"
#include "files/save.h"
#include "files/series.h"
#include "files/transaction.h"
#include "reconcile/reconcile_command.h"
#include "reconcile_child.h"
#include "series/account_series.h"
#include "series_maker.h"
#include "statement_files.h"
#include "support/child_run.h"
#include "support/failing_calls.h"
#include "support/money_check.h"
#include "support/test_support.h"

namespace {

// Every account file here and its bytes; the lock file stays, as the program leaves it.
using Files = std::map<std::string, std::string>;
Files files_here() {
    Files files;
    DIR* d = opendir(".");
    if (d == nullptr) return files;
    while (dirent* e = readdir(d)) {
        std::string name = e->d_name;
        if (name == "." || name == ".." || name == ACCOUNT_LOCK_NAME) continue;
        files[name] = read_file(name);
    }
    closedir(d);
    return files;
}

// Rows 1 .. n of a file as the program requires them: each total the one
// above plus its amount, each balance the one above plus a marked amount.
void expect_recomputed(const Register& r, int last, const char* file) {
    for (int i = 1; i <= last; ++i) {
        const Entry& e = r.slots[i];
        const Entry& above = r.slots[i - 1];
        EXPECT_TRUE(money_equal(e.total, add_money(above.total, e.amount)))
            << file << " row " << i << show(e.total);
        Money want = e.mark == ' ' ? above.balance : add_money(above.balance, e.amount);
        EXPECT_TRUE(money_equal(e.balance, want)) << file << " row " << i << show(e.balance);
    }
}

std::string comment_of(const Entry& e) {
    std::string c(e.comment, strnlen(e.comment, 19));
    while (!c.empty() && c.back() == ' ') c.pop_back();
    return c;
}

// The account of every case: the opening row, checks 101 and 102 (101 on
// the statement) and the new-entry row offering 103.
void write_small_account() {
    write_series({0, 'O', '+', 500, 0, ""},
                 {{{{101, ' ', '-', 25, 5, "Rent"}, {102, ' ', '-', 10, 0, "Gas"}}, "10/31/26"}});
}

struct AddedWanted {
    uint16_t number;
    char sign;
    uint32_t dollars;
    uint16_t cents;
    const char* comment;
};

struct KindCase {
    const char* what;
    std::vector<BankItem> items;    // besides check 101, which matches
    std::vector<AddedWanted> rows;  // rows 3 on, in the order added
    uint16_t offered;               // the new-entry row's number after
};

// Every kind of item as a row of its own, in date order; the offered number
// moves on only past the numbers that added checks took.
TEST(ReconcileAdd, EachItemBecomesTheRowTheUserWouldHaveTyped) {
    const std::vector<KindCase> cases = {
        {"a deposit and a cash withdrawal take no number",
         {{"2026-11-04", "-40.00", 0, "ATM WITHDRAWAL", "0.00"},
          {"2026-11-02", "1500.00", 0, "PAYROLL", "0.00"}},
         {{0, '+', 1500, 0, "11/02 PAYROLL"}, {0, '-', 40, 0, "11/04 ATM WITHDRAWA"}},
         103},
        {"a check of the offered number takes it, and the next is offered",
         {{"2026-11-03", "-60.00", 103, "CHECK 103", "0.00"}},
         {{103, '-', 60, 0, "11/03 CHECK 103"}},
         104},
        {"a check of another number leaves the offered one",
         {{"2026-11-03", "-60.00", 1041, "CHECK 1041", "0.00"}},
         {{1041, '-', 60, 0, "11/03 CHECK 1041"}},
         103},
        {"checks out of order: the offered number moves past both",
         {{"2026-11-05", "-7.07", 103, "CHECK 103", "0.00"},
          {"2026-11-03", "-60.00", 104, "CHECK 104", "0.00"}},
         {{104, '-', 60, 0, "11/03 CHECK 104"}, {103, '-', 7, 7, "11/05 CHECK 103"}},
         105},
        {"a deposit with a number is a deposit",
         {{"2026-11-03", "75.50", 555, "DEPOSITED ITEM", "0.00"}},
         {{0, '+', 75, 50, "11/03 DEPOSITED ITE"}},
         103},
    };
    for (const KindCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        write_small_account();
        std::vector<BankItem> items = {{"2026-10-05", "-25.05", 101, "CHECK 101", "0.00"}};
        items.insert(items.end(), c.items.begin(), c.items.end());
        write_file("stmt.csv", csv_comma_statement(items));
        load_as("checking.act");
        const Register before = reg;
        CommandRun run = reconcile_in_child({"reconcile", "--add", "stmt.csv"});
        EXPECT_EQ(run.status, 1) << run.out << run.err;
        EXPECT_NE(
            run.out.find("\nAdded " + std::to_string(c.rows.size()) +
                         (c.rows.size() == 1 ? " row" : " rows") + " and saved checking.act.\n"),
            std::string::npos)
            << run.out;

        load_as("checking.act");
        ASSERT_EQ(reg.entry_count, 3 + c.rows.size());
        for (int i = 0; i < 3; ++i) {
            const Entry& x = reg.slots[i];
            const Entry& y = before.slots[i];
            EXPECT_EQ(x.number, y.number) << "row " << i;
            EXPECT_EQ(x.mark, y.mark) << "row " << i;
            EXPECT_TRUE(money_equal(x.amount, y.amount)) << "row " << i;
            EXPECT_TRUE(money_equal(x.balance, y.balance)) << "row " << i;
        }
        for (size_t k = 0; k < c.rows.size(); ++k) {
            const AddedWanted& w = c.rows[k];
            const Entry& e = reg.slots[3 + k];
            EXPECT_EQ(e.number, w.number) << "row " << 3 + k;
            EXPECT_MONEY(e.amount, w.sign, w.dollars, w.cents);
            EXPECT_EQ(e.mark, ' ');
            EXPECT_EQ(comment_of(e), w.comment);
            EXPECT_NE(run.out.find("  checking.act row " + std::to_string(3 + k) + "  "),
                      std::string::npos)
                << run.out;
        }
        const Entry& fresh = reg.slots[reg.entry_count];
        EXPECT_EQ(fresh.number, c.offered);
        EXPECT_MONEY(fresh.amount, '+', 0, 0);
        EXPECT_EQ(fresh.mark, ' ');
        expect_recomputed(reg, reg.entry_count, "checking.act");
        // Unmarked, they leave the balance where it was.
        EXPECT_TRUE(money_equal(fresh.balance, before.slots[before.entry_count].balance));
    }
}

// --mark marks the matched rows and the added ones, in the one save: the
// balance ends at the statement's figure.
TEST(ReconcileAdd, WithMarkTheAddedRowsAreMarkedTooInTheSameSave) {
    TempDir dir;
    write_small_account();
    const std::string act_before = read_file("checking.act");
    // 500 - 25.05 (check 101) + 1500 - 40 = 1934.95
    write_file("stmt.csv", csv_comma_statement({{"2026-10-05", "-25.05", 101, "CHECK 101", "0.00"},
                                                {"2026-11-02", "1500.00", 0, "PAYROLL", "0.00"},
                                                {"2026-11-04", "-40.00", 0, "ATM", "0.00"}}));
    clock_fix("01/02/27", "08:30:00");
    CommandRun run = reconcile_in_child({"reconcile", "--add", "--mark", "stmt.csv"});
    clock_fix("", "");
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    EXPECT_NE(run.out.find("\nMarked 1 row, added 2 rows and saved checking.act; the saved marks "
                           "show as 'O'.\n"
                           "  checking.act row 3        1500.00+  11/02 PAYROLL\n"
                           "  checking.act row 4          40.00-  11/04 ATM\n"),
              std::string::npos)
        << run.out;
    load_as("checking.act");
    EXPECT_STREQ(reg.last_date, "01/02/27");
    EXPECT_EQ(reg.slots[1].mark, 'O');
    EXPECT_EQ(reg.slots[2].mark, ' ');
    EXPECT_EQ(reg.slots[3].mark, 'O');
    EXPECT_EQ(reg.slots[4].mark, 'O');
    expect_recomputed(reg, 5, "checking.act");
    EXPECT_MONEY(reg.slots[5].balance, '+', 1934, 95);
    EXPECT_EQ(reg.slots[5].number, 103);
    // One save: checking.old is the file before the command, not a step between.
    EXPECT_EQ(read_file("checking.old"), act_before);
    EXPECT_FALSE(path_exists("checking.bad"));

    // Run again, nothing is missing and nothing is left to mark.
    const Files saved = files_here();
    CommandRun again = reconcile_in_child({"reconcile", "--add", "--mark", "stmt.csv"});
    EXPECT_EQ(again.status, 1) << again.out << again.err;
    EXPECT_NE(again.out.find("\nNothing to mark or add; no file was changed.\n"), std::string::npos)
        << again.out;
    EXPECT_EQ(files_here(), saved);
}

// The comment is the item's MM/DD and its description in the register's own
// bytes: what the screen shows for them, never a control byte.
TEST(ReconcileAdd, TheCommentIsTheDateAndTheDescriptionCutToTheField) {
    struct CommentCase {
        const char* description;
        std::string comment;
    };
    const std::vector<CommentCase> cases = {
        {"PAYROLL", "11/02 PAYROLL"},
        {"POSPURCHASE    GROCERY OUTLET 1234", "11/02 POSPURCHASE G"},
        {"CAF\xC3\x89 \xC3\xA9t\xC3\xA9", "11/02 CAF\x90 \x82t\x82"},
        {"TAB\tAND\r\nX\x1B[1mRED", "11/02 TAB AND X [1m"},
        {"BAD \xFF BYTE \xE2\x82", "11/02 BAD ? BYTE ??"},
        {"\xE2\x98\xBA SMILE", "11/02 ? SMILE"},
        {"", "11/02"},
    };
    for (const CommentCase& c : cases) {
        SCOPED_TRACE(c.description);
        TempDir dir;
        write_small_account();
        AccountSeries series;
        std::string error;
        ASSERT_EQ(read_account_series(".", series, error), 0) << error;
        StatementItem item{};
        item.date = CalendarDate{2026, 11, 2};
        item.has_date = true;
        item.amount = make_money('+', 5, 0);
        item.description = c.description;
        item.line = 3;
        AddPlan plan;
        ASSERT_EQ(plan_added_rows(series, {item}, false, MarkedFiles{{}, 0}, plan, error), 0)
            << error;
        ASSERT_EQ(plan.rows.size(), 1u);
        EXPECT_EQ(comment_of(plan.rows[0].entry), c.comment);
        ASSERT_EQ(plan.files.size(), 1u);
        // The line the file gets, its comment padded to the 19 places.
        char field[32];
        std::snprintf(field, sizeof field, "\"%-19.19s\" \r\n", c.comment.c_str());
        EXPECT_NE(plan.files[0].bytes.find(field), std::string::npos) << plan.files[0].bytes;
    }
}

// An item the register cannot hold refuses the whole --add: nothing written.
TEST(ReconcileAdd, AnItemTheRegisterCannotHoldRefusesTheWholeAdd) {
    struct Refusal {
        BankItem item;
        const char* message;
    };
    const std::vector<Refusal> cases = {
        {{"2026-11-03", "-60.00", 12345, "CHECK 12345", "0.00"},
         "the item of line 3 is check 12345, and the register keeps check numbers 1 to 9999"},
        {{"2026-11-03", "10000000.00", 0, "LOTTERY", "0.00"},
         "the item of line 3 is more than the register takes (9999999.99)"},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.message);
        TempDir dir;
        write_small_account();
        write_file("stmt.csv",
                   csv_comma_statement({{"2026-11-01", "1.00", 0, "FIRST", "0.00"}, c.item}));
        const Files before = files_here();
        CommandRun run = reconcile_in_child({"reconcile", "--add", "stmt.csv"});
        EXPECT_EQ(run.status, 2) << run.out;
        EXPECT_EQ(run.err, std::string("talveno reconcile: ") + c.message + "\n");
        EXPECT_NE(run.out.find("On the statement, not in the register: 2"), std::string::npos);
        EXPECT_EQ(files_here(), before);
    }
}

TEST(ReconcileAdd, RefusedWhileTalvenoHasTheAccountOpen) {
    TempDir dir;
    write_small_account();
    write_file("stmt.csv", csv_comma_statement({{"2026-11-02", "1500.00", 0, "PAYROLL", "0.00"}}));
    const Files before = files_here();
    HoldingChild holder([] { return acquire_account_lock() == LOCK_ACQUIRED; });
    ASSERT_GT(holder.pid, 0);
    CommandRun run = reconcile_in_child({"reconcile", "--add", "stmt.csv"});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("Another talveno is using the account"), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(files_here(), before);
    holder.stop();

    // Once the program has ended, the same command adds.
    CommandRun later = reconcile_in_child({"reconcile", "--add", "stmt.csv"});
    EXPECT_EQ(later.status, 1) << later.err;
    EXPECT_NE(later.out.find("Added 1 row and saved checking.act."), std::string::npos);
}

// --- a checking.act that fills up -----------------------------------------

// checking.001, then a checking.act of 497 rows whose new-entry row, slot
// 498, offers check 102: two added rows fill it, two go on in a new one.
void write_nearly_full_account() {
    std::vector<RowSpec> many;
    for (int i = 0; i < 497; ++i) many.push_back({0, 'O', '+', 1, 0, "Deposit"});
    write_series({0, 'O', '+', 500, 0, ""},
                 {{{{101, ' ', '-', 100, 0, "Check in 001"}}, "10/31/26"}, {many, "12/31/26"}});
}

const std::vector<BankItem> FILLING = {
    {"2026-10-05", "-100.00", 101, "CHECK 101", "0.00"},  // matches checking.001 row 1
    {"2027-01-03", "12.34", 0, "INTEREST", "0.00"},
    {"2027-01-04", "-60.00", 102, "CHECK 102", "0.00"},
    {"2027-01-05", "-20.00", 0, "ATM", "0.00"},
    {"2027-01-06", "-7.00", 103, "CHECK 103", "0.00"},
};

// What the program itself writes for the same four rows: typed on the
// new-entry row, the full file closed by the continuation, the new active
// file saved.
Files typed_by_the_program() {
    load_as("checking.act");
    for (size_t k = 1; k < FILLING.size(); ++k) {
        const BankItem& b = FILLING[k];
        const int r = reg.entry_count;
        Entry& e = reg.slots[r];
        bool negative = b.amount[0] == '-';
        unsigned long dollars = 0, cents = 0;
        std::sscanf(b.amount + (negative ? 1 : 0), "%lu.%lu", &dollars, &cents);
        e.amount = make_money(negative ? '-' : '+', static_cast<uint32_t>(dollars),
                              static_cast<uint16_t>(cents));
        std::snprintf(e.comment, sizeof e.comment, "%.2s/%.2s %s", b.date + 5, b.date + 8, b.name);
        // The checks are typed on rows offering their numbers.
        bool check = b.check != 0;
        if (check) {
            EXPECT_EQ(e.number, b.check) << "row " << r;
        }
        accumulate_row(TOTAL_COLUMN, r);
        e.balance = reg.slots[r - 1].balance;
        ready_next_row(r, check);
        if (r == FILE_CAPACITY - 1) {
            EXPECT_EQ(close_full_file(r), SAVE_OK);
        } else {
            reg.entry_count = static_cast<uint16_t>(r + 1);
        }
    }
    EXPECT_EQ(save_register_file(ACTIVE_FILE_NAME, OLD_FILE_NAME, BAD_FILE_NAME), SAVE_OK);
    return files_here();
}

TEST(ReconcileAdd, AFullCheckingActIsClosedAndTheRestGoesOnInANewOne) {
    clock_fix("01/08/27", "09:00:00");
    TempDir by_program;
    write_nearly_full_account();
    Files wanted = typed_by_the_program();

    TempDir by_command;
    write_nearly_full_account();
    const std::string act_before = read_file("checking.act");
    write_file("stmt.csv", csv_comma_statement(FILLING));
    CommandRun run = reconcile_in_child({"reconcile", "--add", "stmt.csv"});
    clock_fix("", "");
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    EXPECT_NE(run.out.find("\nAdded 4 rows and saved checking.001, checking.002, checking.act.\n"
                           "  checking.002 row 498        12.34+  01/03 INTEREST\n"
                           "  checking.002 row 499  0102  60.00-  01/04 CHECK 102\n"
                           "  checking.act row 1          20.00-  01/05 ATM\n"
                           "  checking.act row 2    0103   7.00-  01/06 CHECK 103\n"),
              std::string::npos)
        << run.out;
    // The closed file, the link to it and the new active file, byte for byte.
    for (const char* name : {"checking.001", "checking.002", "checking.act"})
        EXPECT_EQ(read_file(name), wanted[name]) << name;
    // One change: checking.old holds checking.act as it was before the command.
    EXPECT_EQ(read_file("checking.old"), act_before);
    EXPECT_FALSE(path_exists("checking.bad"));

    load_as("checking.002");
    EXPECT_EQ(reg.entry_count, 500);
    EXPECT_STREQ(reg.prev_file, "checking.001");
    EXPECT_STREQ(reg.next_file, "checking.act");
    load_as("checking.act");
    EXPECT_STREQ(reg.prev_file, "checking.002");
    EXPECT_EQ(reg.slots[0].number, 102);
    EXPECT_EQ(comment_of(reg.slots[0]), "Carry-over.");
    EXPECT_EQ(reg.slots[3].number, 104);
    expect_recomputed(reg, 3, "checking.act");
    load_as("checking.001");
    EXPECT_STREQ(reg.next_file, "checking.002");
}

// More items than one file holds: checking.act fills twice, and the second
// closed file is linked from the first within the same change.
TEST(ReconcileAdd, MoreThanAFileOfItemsClosesTwoFilesInOneChange) {
    TempDir dir;
    std::vector<RowSpec> many;
    many.push_back({100, 'O', '-', 1, 0, "Check"});
    for (int i = 1; i < 497; ++i) many.push_back({0, 'O', '+', 1, 0, "Deposit"});
    write_series({0, 'O', '+', 500, 0, ""}, {{many, "12/31/26"}});
    // 2 fill checking.act, 499 the next one, 2 go on in the third; the last
    // of the second file is check 101, the number the new-entry row offers.
    std::vector<std::string> amounts;
    std::vector<BankItem> items;
    for (int i = 0; i < 503; ++i) amounts.push_back("2." + std::to_string(10 + i % 90));
    for (int i = 0; i < 503; ++i)
        items.push_back({i < 300 ? "2027-01-03" : "2027-01-04",
                         amounts[static_cast<size_t>(i)].c_str(), 0, "ITEM", "0.00"});
    items[500] = {"2027-01-04", "-9.99", 101, "CHECK 101", "0.00"};
    write_file("stmt.csv", csv_comma_statement(items));
    CommandRun run = reconcile_in_child({"reconcile", "--add", "stmt.csv"});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.out.find("\nAdded 503 rows and saved checking.001, checking.002, checking.act.\n"
                           "  checking.001 row 498  "),
              std::string::npos)
        << run.out.substr(0, 2000);
    for (const char* line :
         {"  checking.001 row 499  ", "  checking.002 row 1    ", "  checking.002 row 499  0101  ",
          "  checking.act row 1    ", "  checking.act row 2    "})
        EXPECT_NE(run.out.find(line), std::string::npos) << line;

    load_as("checking.001");
    EXPECT_EQ(reg.entry_count, 500);
    EXPECT_STREQ(reg.prev_file, "checking.act");
    EXPECT_STREQ(reg.next_file, "checking.002");
    expect_recomputed(reg, 499, "checking.001");
    const Entry last_of_first = reg.slots[499];
    load_as("checking.002");
    EXPECT_EQ(reg.entry_count, 500);
    EXPECT_STREQ(reg.prev_file, "checking.001");
    EXPECT_STREQ(reg.next_file, "checking.act");
    EXPECT_EQ(reg.slots[0].number, 100);
    EXPECT_TRUE(money_equal(reg.slots[0].total, last_of_first.total));
    expect_recomputed(reg, 499, "checking.002");
    EXPECT_EQ(reg.slots[499].number, 101);
    const Entry last_of_second = reg.slots[499];
    load_as("checking.act");
    EXPECT_STREQ(reg.prev_file, "checking.002");
    EXPECT_EQ(reg.entry_count, 3);
    EXPECT_EQ(reg.slots[0].number, 101);
    EXPECT_TRUE(money_equal(reg.slots[0].total, last_of_second.total));
    EXPECT_EQ(reg.slots[3].number, 102);
    expect_recomputed(reg, 3, "checking.act");
    // 995.00 and 502 items of 2.10 to 2.99 (the 501st a check of 9.99).
    unsigned long cents = 99500 - 999;
    for (int i = 0; i < 503; ++i)
        if (i != 500) cents += static_cast<unsigned long>(200 + 10 + i % 90);
    EXPECT_MONEY(reg.slots[3].total, '+', static_cast<uint32_t>(cents / 100),
                 static_cast<uint16_t>(cents % 100));
}

// A full checking.act the continuation would not close: a file already
// under the next name, or no check number for the carry-over row to carry.
// The add is refused before anything is written.
TEST(ReconcileAdd, AFullFileThatCannotBeClosedRefusesTheAdd) {
    struct Refusal {
        const char* what;
        std::function<void()> account;
        const char* message;
    };
    const std::vector<Refusal> cases = {
        {"the next name taken",
         [] {
             write_nearly_full_account();
             write_file("checking.002", "in the way\r\n");
         },
         "checking.act is full, and it cannot be closed: checking.002 already exists"},
        {"no check number",
         [] {
             std::vector<RowSpec> many(498, RowSpec{0, 'O', '+', 1, 0, "Deposit"});
             write_series({0, 'O', '+', 500, 0, ""}, {{many, "12/31/26"}});
         },
         "checking.act is full, and it cannot be closed: none of its rows has a check number"},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        c.account();
        write_file("stmt.csv", csv_comma_statement({{"2027-01-03", "12.34", 0, "INTEREST", "0.00"},
                                                    {"2027-01-05", "-20.00", 0, "ATM", "0.00"}}));
        const Files before = files_here();
        CommandRun run = reconcile_in_child({"reconcile", "--add", "stmt.csv"});
        EXPECT_EQ(run.status, 2) << run.out;
        EXPECT_EQ(run.err, std::string("talveno reconcile: ") + c.message + "\n");
        EXPECT_EQ(files_here(), before);
    }
}

struct TracedRun {
    int status;
    int calls;  // writing calls made to the account's directory's disk
};

// --add --mark over the filling statement in a traced child whose writing
// call number fail_at (0: none) fails with ENOSPC. Its report and messages
// go to /dev/null, whose writes are not counted.
TracedRun add_with_disk_full_at(int fail_at) {
    TracedRun run{-1, 0};
    auto op = [] {
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        std::vector<std::string> args = {"reconcile", "--add", "--mark", "stmt.csv"};
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        return reconcile_command(static_cast<int>(args.size()), argv.data());
    };
    run.status = run_with_failing_calls(op, [&](pid_t, const user_regs_struct& regs) {
        if (!writes_to_disk(regs)) return 0;
        long nr = static_cast<long>(regs.orig_rax);
        // Standard output and error: /dev/null, not the disk.
        if ((nr == SYS_write || nr == SYS_writev) && (regs.rdi == 1 || regs.rdi == 2)) return 0;
        return ++run.calls == fail_at ? ENOSPC : 0;
    });
    return run;
}

void restore(const Files& files) {
    for (const auto& [name, bytes] : files_here()) unlink(name.c_str());
    for (const auto& [name, bytes] : files) write_file(name, bytes);
}

// The marks in checking.001, its new link, the closed checking.002 and the
// new checking.act are one change: a disk full at any one of its writes
// leaves every file as it was, or (past the point of no return) the next
// start finishes it; never a mix.
TEST(ReconcileAdd, ADiskFullAtEachWriteAddsAllOrNothing) {
    TempDir dir;
    // Every run stamps the same time, so that a finished run is the one without a failure.
    clock_fix("01/08/27", "09:00:00");
    struct ClockBack {
        ~ClockBack() { clock_fix("", ""); }
    } clock_back;
    write_nearly_full_account();
    write_file("stmt.csv", csv_comma_statement(FILLING));
    const Files before = files_here();
    TracedRun full = add_with_disk_full_at(0);
    ASSERT_EQ(full.status, 1);
    const Files after = files_here();
    ASSERT_NE(after, before);
    load_as("checking.001");
    EXPECT_EQ(reg.slots[1].mark, 'O');
    EXPECT_STREQ(reg.next_file, "checking.002");
    int refused = 0;
    for (int n = 1; n <= full.calls; ++n) {
        SCOPED_TRACE("disk full at write " + std::to_string(n) + " of " +
                     std::to_string(full.calls));
        restore(before);
        TracedRun run = add_with_disk_full_at(n);
        EXPECT_GE(run.calls, n) << "the write that was to fail was not reached";
        EXPECT_EQ(recover_transactions(), 0);
        const Files now = files_here();
        if (run.status == 2 && now == before) {
            ++refused;
        } else {
            EXPECT_TRUE(run.status == 1 || run.status == 2) << run.status;
            EXPECT_EQ(now, after) << "status " << run.status;
        }
        if (::testing::Test::HasFailure()) return;
    }
    EXPECT_GT(refused, full.calls / 2) << "most writes are ones a save cannot do without";
    std::printf("[ full disk ] --add --mark over a full checking.act: %d writes, %d refused\n",
                full.calls, refused);
}

}  // namespace
