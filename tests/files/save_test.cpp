/*
 * Checks how account files are saved: one file with its backups, a changed closed file together
 * with the later files linked to it, and saves that must fail without touching the disk. Tests
 * share the global Register: put_file fills it to make a file, open_file loads a file into it, the
 * test edits a slot, and a save writes it out. Results are read back as bytes and compared with
 * format_account_text(), or loaded again and compared figure by figure. Since put_file overwrites
 * the Register, open_file has to come after the last put_file when a test needs a particular file
 * loaded. Saves that end the process run in the child of a death test.
 */
#include "files/save.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "console/clock.h"
#include "console/headless.h"
#include "files/account_file.h"
#include "files/transaction.h"
#include "register/register.h"
#include "support/money_check.h"
#include "support/register_builder.h"
#include "support/saves.h"
#include "support/test_support.h"

namespace {

// Hidden names are included, so a temporary file left behind by a save makes a comparison fail. A
// directory that cannot be opened gives an empty set, which no expected listing here equals.
std::set<std::string> listing() {
    std::set<std::string> names;
    DIR* d = opendir(".");
    // readdir returns entries in no promised order; the set sorts them, so two listings compare
    // equal whenever the names do.
    while (dirent* e = d ? readdir(d) : nullptr) {
        std::string n = e->d_name;
        if (n != "." && n != "..") names.insert(n);
    }
    // closedir must not be given a null pointer, which d is when opendir failed.
    if (d) closedir(d);
    return names;
}

// Writes a file of the series; row 0 carries total and balance, the rest
// are recomputed from it.
void put_file(const char* name, const char* prev, const char* next, bool active, Money total0,
              Money balance0, const std::vector<TestRow>& rows) {
    // The text is produced by way of the global Register, so whatever was loaded or typed there is
    // lost. Two tests rely on that side effect: they call put_file for the Register's contents and
    // then unlink the file.
    TestRegister wanted;
    wanted.rows = rows;
    wanted.active = active;
    wanted.version = "2.00";
    wanted.prev_file = prev;
    wanted.next_file = next;
    // Date and time differ from the clock that SetUp fixes. A file still showing 06/15/90 was
    // therefore not saved again, while 01/05/03 proves that a save stamped it.
    wanted.last_date = "06/15/90";
    wanted.last_time = "14:30:00";
    wanted.opening_total = total0;
    wanted.opening_balance = balance0;
    build_register(wanted);
    write_file(name, format_account_text());
}

// Reloads the Register from disk as a fresh start would. The exact name checking.act makes it the
// active file, any other name a closed one. A damaged file ends the process inside
// load_account_file, so a load expected to fail belongs in a death test.
void open_file(const char* name) {
    fresh_register(std::strcmp(name, "checking.act") == 0);
    load_account_file(name);
}

class SaveTest : public ::testing::Test {
  protected:
    // A save stamps date and time into the header, so the clock has to stand still for exact byte
    // comparisons.
    void SetUp() override {
        clock_fix("01/05/03", "09:05:07");
        is_active_file = 1;
    }
    // Clock and flag outlive the fixture object; a test that loaded a closed file would otherwise
    // hand is_active_file 0 to the next test.
    void TearDown() override {
        clock_fix("", "");
        is_active_file = 1;
    }
    // gtest builds a new fixture object for each test, so this member is constructed before SetUp
    // runs and destroyed after TearDown.
    TempDir dir;
};

TEST_F(SaveTest, FirstSaveKeepsPreviousContentsAsOld) {
    const std::string before = fixture("file_worked_example.act");
    write_file("checking.act", before);
    open_file("checking.act");
    // X is the mark a save turns into O; the blank mark of slot 2 is the counterpart that must
    // stay blank.
    reg.slots[1].mark = 'X';
    save_account_file("checking.act", "checking.old", "checking.bad");
    EXPECT_EQ(read_file("checking.old"), before);
    EXPECT_EQ(listing(), (std::set<std::string>{"checking.act", "checking.old"}));
    std::string after = read_file("checking.act");
    // Cuts the text at the mark and number of row 0, which leaves the two header lines. If that
    // row were not found, the whole text would be compared and the check would fail.
    EXPECT_EQ(after.substr(0, after.find("\"O\"0")),
              "2.00  checking.act  checking.act \r\n   2   01/05/03   09:05:07\r\n");
    EXPECT_NE(after.find("\"O\"101  \"-\"25.5  "), std::string::npos);
    EXPECT_EQ(reg.slots[1].mark, 'O');
    EXPECT_EQ(reg.slots[2].mark, ' ');
    EXPECT_STREQ(reg.last_date, "01/05/03");
    EXPECT_STREQ(reg.last_time, "09:05:07");
    // The save brings the Register's marks and stamp up to date as well, so formatting it again
    // gives exactly the bytes on disk.
    EXPECT_EQ(after, format_account_text());
}

TEST_F(SaveTest, SecondSaveKeepsFirstSaveAsOld) {
    write_file("checking.act", fixture("file_worked_example.act"));
    open_file("checking.act");
    save_account_file("checking.act", "checking.old", "checking.bad");
    const std::string first = read_file("checking.act");
    // With the clock fixed, saving an unchanged Register twice would write the same bytes, and the
    // backup could not be told from the new file.
    reg.slots[2].amount = make_money('+', 1, 0);
    // A row's total is stored, not derived on reading, so it has to be recomputed after its amount
    // is changed by hand.
    accumulate_row(TOTAL_COLUMN, 2);
    save_account_file("checking.act", "checking.old", "checking.bad");
    EXPECT_EQ(read_file("checking.old"), first);
    EXPECT_NE(read_file("checking.act"), first);
    EXPECT_FALSE(path_exists("checking.bad"));
}

TEST_F(SaveTest, RotationEndStates) {
    // The three flags say which files exist before the save; the two texts say what the backups
    // hold after it.
    struct Case {
        bool name, old, bad;
        const char* want_old;  // contents, or nullptr for no file
        const char* want_bad;
    };
    // If the saved name existed, its bytes end up in checking.old and both earlier backups are
    // gone. If it did not, checking.old moves to checking.bad and no checking.old remains. A lone
    // checking.bad is removed rather than kept.
    const Case cases[] = {
        {true, true, true, "NAME", nullptr},
        {true, false, false, "NAME", nullptr},
        {true, false, true, "NAME", nullptr},
        {false, true, true, nullptr, "OLD"},  // a new file: bad keeps what old held
        {false, true, false, nullptr, "OLD"},
        {false, false, true, nullptr, nullptr},
        {false, false, false, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << c.old << c.bad);
        // Clears what the previous case left; unlink simply fails for a name that is not there,
        // and the result is ignored.
        for (const char* n : {"checking.001", "checking.old", "checking.bad"}) unlink(n);
        if (c.name) write_file("checking.001", "NAME");
        if (c.old) write_file("checking.old", "OLD");
        if (c.bad) write_file("checking.bad", "BAD");
        // Called for the Register's contents, which the save below writes out; the file itself is
        // a by-product.
        put_file("unused", "checking.act", "checking.act", false, make_money('+', 1, 0),
                 make_money('+', 0, 0), {{5, ' ', {'+', 1, 0}, ""}});
        // Left in place, it would be counted by the listing at the end of the case.
        unlink("unused");
        save_account_file("checking.001", "checking.old", "checking.bad");
        EXPECT_EQ(read_file("checking.001"), format_account_text());
        EXPECT_EQ(path_exists("checking.old"), c.want_old != nullptr);
        if (c.want_old) {
            EXPECT_EQ(read_file("checking.old"), c.want_old);
        }
        EXPECT_EQ(path_exists("checking.bad"), c.want_bad != nullptr);
        if (c.want_bad) {
            EXPECT_EQ(read_file("checking.bad"), c.want_bad);
        }
        // Each comparison adds 0 or 1. In the first case that is 1 + 1 + 0 = 2 files: the saved
        // one and checking.old.
        EXPECT_EQ(listing().size(), 1u + (c.want_old != nullptr) + (c.want_bad != nullptr));
    }
}

TEST_F(SaveTest, MarksBecomeVerifiedOnlyInTheSavedRange) {
    // No open_file is needed, as put_file leaves these four rows in the Register. Rows 0 to 3 are
    // the saved range, so a mark set in slot 4 must survive the save.
    put_file("checking.act", "checking.act", "checking.act", true, make_money('+', 9, 0),
             make_money('+', 9, 0),
             {{0, 'X', {'+', 9, 0}, ""},
              {1, 'X', {'-', 1, 0}, ""},
              {2, ' ', {'-', 1, 0}, ""},
              {3, ' ', {'+', 0, 0}, ""}});
    reg.slots[4].mark = 'X';  // beyond the file
    save_account_file("checking.act", "checking.old", "checking.bad");
    EXPECT_EQ(reg.slots[0].mark, 'O');
    EXPECT_EQ(reg.slots[1].mark, 'O');
    EXPECT_EQ(reg.slots[2].mark, ' ');
    EXPECT_EQ(reg.slots[4].mark, 'X');
    std::string text = read_file("checking.act");
    // Looks for the quoted mark, as it stands in a row of the file; no row may still carry it.
    EXPECT_EQ(text.find("\"X\""), std::string::npos);
    EXPECT_NE(text.find("\"O\"1  "), std::string::npos);
}

// checking.001 -> checking.002 -> checking.act; row 2 of the first file
// turns from a check of 5.00 into a deposit of 20.00.
void build_series() {
    // Totals run 100, 90, 85. Only marked rows enter the balance, so it goes 100, 90 and stays 90
    // at the blank row 11.
    put_file(
        "checking.001", "checking.act", "checking.002", false, make_money('+', 100, 0),
        make_money('+', 100, 0),
        {{0, 'O', {'+', 100, 0}, ""}, {10, 'X', {'-', 10, 0}, ""}, {11, ' ', {'-', 5, 0}, ""}});
    // Starts from the last row of checking.001: number 11, total 85, balance 90. Row 12 brings 84
    // and 89; the deposit, numbered 0, brings the total to 134 and leaves the balance at 89.
    put_file("checking.002", "checking.001", "checking.act", false, make_money('+', 85, 0),
             make_money('+', 90, 0),
             {{11, ' ', {'+', 0, 0}, "Carry-over."},
              {12, 'O', {'-', 1, 0}, ""},
              {0, ' ', {'+', 50, 0}, ""}});
    // The carry-over row has number 12, the last one in checking.002 that is not 0, because the
    // deposit after it has no number. Later rows give total 130 and balance 85.
    put_file("checking.act", "checking.002", "checking.act", true, make_money('+', 134, 0),
             make_money('+', 89, 0),
             {{12, ' ', {'+', 0, 0}, "Carry-over."},
              {13, 'X', {'-', 4, 0}, ""},
              {14, ' ', {'+', 0, 0}, ""}});
}

TEST_F(SaveTest, SeriesUpdateCarriesThroughEveryLaterFile) {
    build_series();
    const std::string act_before = read_file("checking.act");
    open_file("checking.001");
    reg.slots[2].amount = make_money('+', 20, 0);
    accumulate_row(TOTAL_COLUMN, 2);
    // Row 2 carries no mark, so its balance is simply that of the row before.
    reg.slots[2].balance = reg.slots[1].balance;
    EXPECT_TRUE(apply_row_change(2, false));
    // Starts at a closed file, follows next_file through checking.002 and stops at the active
    // file, rewriting all three.
    save_and_update_series("checking.001", "checking.old", "checking.bad");

    // the Register holds the active file as saved
    EXPECT_EQ(is_active_file, 1);
    EXPECT_STREQ(reg.prev_file, "checking.002");
    EXPECT_EQ(read_file("checking.act"), format_account_text());
    // The three files share one pair of backup names, so what remains in checking.old is the last
    // file saved, the active one as it was before.
    EXPECT_EQ(read_file("checking.old"), act_before);
    EXPECT_FALSE(path_exists("checking.bad"));
    // The three files of the series and checking.old; a leftover temporary file would make it
    // five.
    EXPECT_EQ(listing().size(), 4u);

    open_file("checking.001");
    // The test never set this number: a row that turns from a check into a deposit loses it on the
    // way through the change and the save.
    EXPECT_EQ(reg.slots[2].number, 0);
    EXPECT_MONEY(reg.slots[2].total, '+', 110, 0);

    open_file("checking.002");
    // Number 11 is no longer used, so the last number handed on is 10 and the checks that follow
    // move down by one: 12 becomes 11 here, and in the active file 13 becomes 12 and 14 becomes
    // 13.
    EXPECT_EQ(reg.slots[0].number, 10);
    EXPECT_EQ(reg.slots[1].number, 11);
    EXPECT_EQ(reg.slots[2].number, 0);
    // Going from -5 to +20 raises each later total by 25: 85 to 110 here, 134 to 159 at the end.
    // Balances stay as they were, because the changed row is not marked.
    EXPECT_MONEY(reg.slots[0].total, '+', 110, 0);
    EXPECT_MONEY(reg.slots[0].balance, '+', 90, 0);
    EXPECT_MONEY(reg.slots[2].total, '+', 159, 0);
    EXPECT_MONEY(reg.slots[2].balance, '+', 89, 0);
    EXPECT_STREQ(reg.last_date, "01/05/03");

    open_file("checking.act");
    EXPECT_EQ(reg.slots[0].number, 11);
    EXPECT_EQ(reg.slots[1].number, 12);
    EXPECT_EQ(reg.slots[2].number, 13);
    // This row was written with X; being saved as part of the walk turns marks into O just as a
    // direct save does.
    EXPECT_EQ(reg.slots[1].mark, 'O');
    EXPECT_MONEY(reg.slots[0].total, '+', 159, 0);
    EXPECT_MONEY(reg.slots[2].total, '+', 155, 0);
    EXPECT_MONEY(reg.slots[2].balance, '+', 85, 0);
    // The comment was given without the blanks; it comes back padded to the width of its field.
    EXPECT_STREQ(reg.slots[0].comment, "Carry-over.        ");
}

TEST_F(SaveTest, SeriesUpdateFromActiveFileIsOneSave) {
    // The active file links to itself as next, which ends the walk at once. Earlier files are
    // never visited, so checking.001 keeps its bytes.
    build_series();
    const std::string first = read_file("checking.001");
    open_file("checking.act");
    save_and_update_series("checking.act", "checking.old", "checking.bad");
    EXPECT_EQ(read_file("checking.001"), first);
    EXPECT_EQ(read_file("checking.act"), format_account_text());
}

// Temporary files of a dead run (this version's, and the fixed names of
// earlier ones) are cleared under the lock at the next start; no other file is.
// Only the temporary names this program makes, of a run that is not alive:
// one of the account's own names or the record, the process id, a count.
TEST_F(SaveTest, TemporaryFileLeftByAnUnfinishedSaveIsCleared) {
    write_file("checking.act", fixture("file_worked_example.act"));
    const std::string dead = std::to_string(dead_process_id());
    const std::string alive = std::to_string(getpid());
    // The shape is a dot, a name the program saves under, a process id, a count and .tmp. With the
    // id of a process that is not running, such files can belong to no save in progress.
    const std::vector<std::string> stale = {
        ".checking.act." + dead + ".7.tmp", ".checking.002." + dead + ".1.tmp",
        ".checking.old." + dead + ".2.tmp", ".act_prev.old." + dead + ".3.tmp",
        ".checking.txn." + dead + ".4.tmp"};
    // The first four miss the shape in one point each: .notes.tmp has no id or count,
    // checking.act.1.2.tmp no leading dot, and .vacation and .notes are not names of the account.
    const std::set<std::string> kept = {
        ".notes.tmp", "checking.act.1.2.tmp", ".vacation.2024.1.tmp", ".notes.2.7.tmp",
        // Not this program's own: no process id, a file name it never
        // uses, a run still alive, an id that is no process's.
        ".checking.act.tmp", ".checking.1234." + dead + ".1.tmp",
        ".checking.act." + alive + ".1.tmp", ".checking.act.0.1.tmp",
        ".checking.lck." + dead + ".1.tmp"};
    for (const std::string& name : stale) write_file(name, "half a fi");
    for (const std::string& name : kept) write_file(name, "mine");
    ASSERT_EQ(recover_transactions(), 0);
    std::set<std::string> left = kept;
    left.insert("checking.act");
    EXPECT_EQ(listing(), left);
    open_file("checking.act");
    // An ordinary save must spare the same files, and add nothing but its backup.
    save_account_file("checking.act", "checking.old", "checking.bad");
    left.insert("checking.old");
    EXPECT_EQ(listing(), left);
    EXPECT_EQ(read_file("checking.act"), format_account_text());
}

// A saved file keeps the mode of the file it replaces; a new one takes the
// mode of the active file. The relink of a closed file keeps it too.
TEST_F(SaveTest, SavesKeepTheFileMode) {
    // The mode of a newly created file depends on the umask, so it is pinned here; it belongs to
    // the whole process and is put back at the end.
    const mode_t umask_before = umask(022);
    // 0444 shows that a read-only file can still be saved: replacing a name needs write permission
    // on the directory, not on the file.
    for (mode_t mode : {0600u, 0640u, 0444u}) {
        SCOPED_TRACE(mode);
        write_file("checking.act", fixture("file_worked_example.act"));
        ASSERT_EQ(chmod("checking.act", mode), 0);
        open_file("checking.act");
        save_account_file("checking.act", "checking.old", "checking.bad");
        struct stat st;
        ASSERT_EQ(stat("checking.act", &st), 0);
        // st_mode also holds the file type; the mask keeps just the permission and set-id bits.
        EXPECT_EQ(st.st_mode & 07777, mode);
        // Proves that the file really was rewritten, so the mode checked above is not that of an
        // untouched file.
        EXPECT_NE(read_file("checking.act"), read_file("checking.old"));

        write_file("target", "old bytes");
        ASSERT_EQ(chmod("target", mode), 0);
        ASSERT_TRUE(write_file_durably("target", "new", 3));
        ASSERT_EQ(stat("target", &st), 0);
        EXPECT_EQ(st.st_mode & 07777, mode);
    }
    // A mode that no default would give: the new checking.002 can have 0600 only by taking it from
    // the active file.
    ASSERT_EQ(chmod("checking.act", 0600), 0);
    save_account_file("checking.002", "checking.old", "checking.bad");
    struct stat st;
    ASSERT_EQ(stat("checking.002", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    unlink("checking.act");
    // With no active file to copy from, the usual 0666 less the umask 022 gives 0644.
    save_account_file("checking.003", "checking.old", "checking.bad");
    ASSERT_EQ(stat("checking.003", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u) << "without an active file: what a create gives";
    umask(umask_before);
}

TEST(SeriesName, OnlyTheNamesOfTheSeries) {
    // A name is accepted as checking. followed by act or by exactly three digits, 000 included.
    for (const char* yes : {"checking.act", "checking.001", "checking.999", "checking.000"})
        EXPECT_TRUE(is_series_name(yes)) << yes;
    // Backups are not part of the series. The others differ by too few or too many digits, a
    // letter among them, a path, upper case, a wrong separator or a trailing blank. Names in file
    // headers are followed as links, so a near match must not pass.
    for (const char* no :
         {"", "checking.old", "checking.bad", "checking.1", "checking.0011", "checking.0a1",
          "/etc/passwd", "../checking.", "Checking.001", "checking_001", "checking.act "})
        EXPECT_FALSE(is_series_name(no)) << no;
}

TEST_F(SaveTest, WriteFileDurably) {
    write_file("target", "old bytes");
    EXPECT_TRUE(write_file_durably("target", "new", 3));
    EXPECT_EQ(read_file("target"), "new");
    EXPECT_EQ(listing(), std::set<std::string>{"target"});
    // Failure is reported by the return value, and the process goes on; ending it is left to
    // callers such as save_account_file.
    EXPECT_FALSE(write_file_durably("no-such-dir/target", "x", 1));
    EXPECT_TRUE(file_exists("target"));
    EXPECT_FALSE(file_exists("missing"));
}

// An account kept without check numbers (0 is "no number") ended with 67 when
// a closed file of it was saved. The closed file hands on no number: the
// later file's carry-over row has none, and its own numbers stay.
TEST_F(SaveTest, RegressClosedFileWithoutCheckNumbersIsSavedAndLaterNumbersStay) {
    // Totals are 1 and 3, and the active file starts from that 3. Raising row 1 from 2 to 5 makes
    // them 1 and 6, so the later file must read 6, then 6 - 1 = 5, then 5.
    put_file("checking.001", "checking.act", "checking.act", false, make_money('+', 1, 0),
             make_money('+', 0, 0), {{0, ' ', {'+', 1, 0}, ""}, {0, ' ', {'+', 2, 0}, ""}});
    put_file("checking.act", "checking.001", "checking.act", true, make_money('+', 3, 0),
             make_money('+', 0, 0),
             {{7, ' ', {'+', 0, 0}, "Carry-over."},
              {8, ' ', {'-', 1, 0}, ""},
              {9, ' ', {'+', 0, 0}, ""}});
    open_file("checking.001");
    reg.slots[1].amount = make_money('+', 5, 0);
    accumulate_row(TOTAL_COLUMN, 1);
    // save_series returns its result, where save_and_update_series ends the process on a refusal.
    EXPECT_EQ(save_series("checking.001", "checking.old", "checking.bad"), SAVE_OK);
    EXPECT_EQ(series_refusal.status, 0);
    open_file("checking.001");
    EXPECT_MONEY(reg.slots[1].total, '+', 6, 0);
    open_file("checking.act");
    // The 7 in the carry-over row is replaced by 0, yet 8 and 9 stay: with no number handed on
    // there is nothing to renumber from.
    EXPECT_EQ(reg.slots[0].number, 0);
    EXPECT_MONEY(reg.slots[0].total, '+', 6, 0);
    EXPECT_EQ(reg.slots[1].number, 8);
    EXPECT_MONEY(reg.slots[1].total, '+', 5, 0);
    EXPECT_EQ(reg.slots[2].number, 9);
    EXPECT_MONEY(reg.slots[2].total, '+', 5, 0);
}

// A series the walk cannot go through ended the run, losing what was typed.
// It is a refused save now: nothing is written, the Register is as before,
// and series_refusal names the status a run that cannot go on ends with.
TEST_F(SaveTest, RegressBrokenSeriesRefusesTheSaveAndKeepsTheRegister) {
    // next_of_1 is put into the Register after loading, since the loader itself turns down a link
    // outside the series. A null second leaves checking.002 absent, while an empty text creates a
    // file of no bytes.
    struct Case {
        const char* what;
        const char* next_of_1;
        const char* second;  // bytes of checking.002, or none
        int status;
        const char* file;
        const char* reason;
    } const cases[] = {
        {"missing next file", "checking.002", nullptr, 66, "checking.002", "the file is missing"},
        {"next file outside the series", "victim", nullptr, 66, "victim",
         "not a file of this account"},
        {"a loop in the links", "checking.001", nullptr, 66, "checking.001",
         "the links of the series loop"},
        {"an empty later file", "checking.002", "", 31, "checking.002", "the file is damaged"},
        {"a later file without line 2", "checking.002", "2.00  checking.001  checking.act \r\n", 21,
         "checking.002", "the file is damaged"},
        {"version-1 text as a later file", "checking.002",
         "1.00  checking.act  checking.act \r\n   0   06/16/90   09:05:07\r\n", 32, "checking.002",
         "the file is damaged"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The names are collected before the loop starts, so deleting files does not disturb the
        // iteration.
        for (const std::string& name : listing()) unlink(name.c_str());
        // The file exists, so the case that links to it is refused for its name and not because it
        // is missing.
        write_file("victim", "not an account\r\n");
        put_file("checking.001", "checking.act", "checking.002", false, make_money('+', 1, 0),
                 make_money('+', 0, 0), {{0, ' ', {'+', 1, 0}, ""}, {4, ' ', {'-', 1, 0}, ""}});
        if (c.second) write_file("checking.002", c.second);
        put_file("checking.act", "checking.002", "checking.act", true, make_money('+', 0, 0),
                 make_money('+', 0, 0),
                 {{4, ' ', {'+', 0, 0}, "Carry-over."}, {5, ' ', {'+', 0, 0}, ""}});
        // Taken once all files of the case are in place; it must match the listing after the
        // refused save.
        const std::set<std::string> names = listing();
        const std::string first = read_file("checking.001");
        const std::string act = read_file("checking.act");
        open_file("checking.001");
        // A loaded file names only files of the series; the walk checks again.
        std::strcpy(reg.next_file, c.next_of_1);
        reg.slots[1].amount = make_money('-', 3, 0);
        accumulate_row(TOTAL_COLUMN, 1);
        // A successful save would make this O. It has to be X still, or the Register would claim a
        // row was saved that was not.
        reg.slots[1].mark = 'X';
        const std::string typed = format_account_text();

        EXPECT_EQ(save_series("checking.001", "checking.old", "checking.bad"), SAVE_FAILED);
        EXPECT_EQ(series_refusal.status, c.status);
        EXPECT_STREQ(series_refusal.reason, c.reason);
        EXPECT_EQ(write_problem.file, c.file);
        EXPECT_EQ(format_account_text(), typed);  // marks and figures as typed
        // The walk goes through later files too, so a refusal has to leave the closed file, and
        // its flag, in the Register.
        EXPECT_EQ(is_active_file, 0);
        EXPECT_EQ(listing(), names);
        EXPECT_EQ(read_file("checking.001"), first);
        EXPECT_EQ(read_file("checking.act"), act);
    }
}

// A change in a closed file that would carry a later file's total past the
// largest figure is refused the same way, before anything is written.
TEST_F(SaveTest, RegressLaterTotalPastTheLargestFigureRefusesTheSave) {
    put_file("checking.001", "checking.act", "checking.act", false, make_money('+', 1, 0),
             make_money('+', 0, 0), {{0, ' ', {'+', 1, 0}, ""}, {4, ' ', {'-', 1, 0}, ""}});
    // The last total of checking.001 is 0 and so is the opening total here; row 1 then takes it to
    // 4294967290.
    put_file("checking.act", "checking.001", "checking.act", true, make_money('+', 0, 0),
             make_money('+', 0, 0),
             {{4, ' ', {'+', 0, 0}, "Carry-over."},
              {0, ' ', {'+', 4294967290u, 0}, ""},
              {5, ' ', {'+', 0, 0}, ""}});
    const std::string act = read_file("checking.act");
    open_file("checking.001");
    // The closed file itself stays small, 1 + 9 = 10. Carried on, it gives 10 + 4294967290 =
    // 4294967300, more than the 4294967295 that 32 unsigned bits hold, so the fault appears only
    // in the later file.
    reg.slots[1].amount = make_money('+', 9, 0);
    accumulate_row(TOTAL_COLUMN, 1);
    EXPECT_EQ(save_series("checking.001", "checking.old", "checking.bad"), SAVE_FAILED);
    EXPECT_EQ(series_refusal.status, EXIT_CANNOT_SAVE);
    // Names the file whose figures did not fit, not the one being edited.
    EXPECT_EQ(write_problem.file, "checking.act");
    // The flag must not stay set after the refusal, or later arithmetic would seem to have
    // overflowed.
    EXPECT_FALSE(money_overflow);
    EXPECT_EQ(read_file("checking.act"), act);
    EXPECT_EQ(listing(), (std::set<std::string>{"checking.001", "checking.act"}));
}

// Exit paths. The default (forking) death tests share this directory with
// the child, so the files it leaves can be checked afterwards.
using SaveDeathTest = SaveTest;

TEST_F(SaveDeathTest, MissingNextFileEnds66BeforeAnythingIsWritten) {
    build_series();
    unlink("checking.002");
    const std::string act = read_file("checking.act");
    const std::string first = read_file("checking.001");
    const std::set<std::string> before = listing();
    open_file("checking.001");
    reg.slots[1].amount = make_money('-', 11, 0);
    // The statement runs in a forked child: its changes to the Register vanish with it, but
    // anything it wrote to the directory would show in the checks that follow.
    EXPECT_EXIT(save_and_update_series("checking.001", "checking.old", "checking.bad"),
                ::testing::ExitedWithCode(EXIT_NEXT_FILE_MISSING), "");
    EXPECT_EQ(read_file("checking.001"), first);
    EXPECT_EQ(read_file("checking.act"), act);
    EXPECT_EQ(listing(), before);
}

// A version-1 file where the walk expects the active file (a backup put
// back by hand) is refused, not converted: a conversion would write its own
// series over the closed file just saved.
TEST_F(SaveDeathTest, Version1ActiveFileMetByTheWalkIsRefused) {
    put_file("checking.001", "checking.act", "checking.act", false, make_money('+', 1, 0),
             make_money('+', 0, 0), {{100, ' ', {'+', 1, 0}, ""}, {101, ' ', {'-', 2, 0}, ""}});
    // One row in the older layout, with a number, amount, total and balance of its own, so a
    // conversion would have something to work on.
    const std::string v1 =
        "1.00  checking.act  checking.act \r\n   0   06/16/90   09:05:07\r\n"
        "\" \"7  \"+\"0.0  \"+\"9.0  \"+\"9.0  \"version one          \" \r\n";
    write_file("checking.act", v1);
    open_file("checking.001");
    reg.slots[1].amount = make_money('+', 5, 0);
    EXPECT_EXIT(
        {
            headless_reset();
            headless_type("YYYY");
            save_and_update_series("checking.001", "checking.old", "checking.bad");
        },
        ::testing::ExitedWithCode(EXIT_NOT_A_SERIES_FILE),
        "Spurious file checking.act exists, please delete and start over.");
    // The typed 5.00 must not have reached the closed file: the refusal comes before the first
    // write, not between two files.
    EXPECT_EQ(read_file("checking.001").find("\"+\"5.0  "), std::string::npos);
    EXPECT_EQ(read_file("checking.act"), v1);
    EXPECT_EQ(listing(), (std::set<std::string>{"checking.001", "checking.act"}));
}

TEST_F(SaveDeathTest, LoopInLinksEnds66) {
    struct Case {
        const char* next_of_1;
        const char* next_of_2;
    };
    // First a file linking to itself, then two linking to each other. Both use proper series
    // names, so loading accepts them and the walk has to notice the loop.
    const Case cases[] = {{"checking.001", "checking.act"}, {"checking.002", "checking.001"}};
    for (const Case& c : cases) {
        put_file("checking.001", "checking.act", c.next_of_1, false, make_money('+', 1, 0),
                 make_money('+', 0, 0), {{0, ' ', {'+', 1, 0}, ""}, {4, ' ', {'-', 1, 0}, ""}});
        put_file("checking.002", "checking.001", c.next_of_2, false, make_money('+', 0, 0),
                 make_money('+', 0, 0),
                 {{4, ' ', {'+', 0, 0}, "Carry-over."}, {5, ' ', {'-', 1, 0}, ""}});
        open_file("checking.001");
        EXPECT_EXIT(save_and_update_series("checking.001", "checking.old", "checking.bad"),
                    ::testing::ExitedWithCode(EXIT_NEXT_FILE_MISSING), "")
            << c.next_of_1 << " " << c.next_of_2;
    }
}

// Files may grow to 100 bytes only: the write of an account file fails.
void save_with_small_file_limit() {
    // By default this signal kills the process; when ignored, the write returns an error that the
    // save can report.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit small{100, 100};
    setrlimit(RLIMIT_FSIZE, &small);
    save_account_file("checking.act", "checking.old", "checking.bad");
}

// Each name stands for a real file that a followed link would rewrite.
TEST_F(SaveDeathTest, NextFileOutsideTheSeriesIsNeverWritten) {
    mkdir("sub", 0755);
    // Two plain names outside the series, one of them in a subdirectory, and two that come close
    // to the three-digit form.
    const char* const names[] = {"victim", "sub/victim", "checking.1", "checking.0a1"};
    for (const char* next : names) {
        SCOPED_TRACE(next);
        // A complete account file, so its contents give no reason to refuse it and the name alone
        // must.
        put_file("victim", "checking.act", "checking.act", true, make_money('+', 1, 0),
                 make_money('+', 0, 0), {{0, ' ', {'+', 1, 0}, ""}, {9, ' ', {'+', 0, 0}, ""}});
        const std::string victim = read_file("victim");
        write_file(next, victim);
        put_file("checking.001", "checking.act", next, false, make_money('+', 1, 0),
                 make_money('+', 0, 0), {{0, ' ', {'+', 1, 0}, ""}, {4, ' ', {'-', 1, 0}, ""}});
        // Such a link is a damaged header: the file is refused as it is loaded.
        EXPECT_EXIT(open_file("checking.001"),
                    ::testing::ExitedWithCode(EXIT_BAD_FIRST_HEADER_LINE),
                    "Spurious file checking.001 exists");
        // And the walk does not follow one either.
        put_file("checking.001", "checking.act", "checking.act", false, make_money('+', 1, 0),
                 make_money('+', 0, 0), {{0, ' ', {'+', 1, 0}, ""}, {4, ' ', {'-', 1, 0}, ""}});
        open_file("checking.001");
        // Sets the link behind the loader's back, so that the walk's own check is what gets
        // tested.
        std::strcpy(reg.next_file, next);
        EXPECT_EXIT(save_and_update_series("checking.001", "checking.old", "checking.bad"),
                    ::testing::ExitedWithCode(EXIT_NEXT_FILE_MISSING), "");
        EXPECT_EQ(read_file(next), victim);
    }
}

// Callers must have written the worked example, OLD and BAD under these three names first. The
// listing also catches temporary files that a failed save left.
void expect_untouched(const std::set<std::string>& names_before) {
    EXPECT_EQ(listing(), names_before);
    EXPECT_EQ(read_file("checking.act"), fixture("file_worked_example.act"));
    EXPECT_EQ(read_file("checking.old"), "OLD");
    EXPECT_EQ(read_file("checking.bad"), "BAD");
}

TEST_F(SaveDeathTest, WriteFailureLeavesEveryFileAsItWas) {
    write_file("checking.act", fixture("file_worked_example.act"));
    write_file("checking.old", "OLD");
    write_file("checking.bad", "BAD");
    const std::set<std::string> before = listing();
    open_file("checking.act");
    // Signal setting and size limit stay in the child, so the parent can read and write files as
    // usual afterwards.
    EXPECT_EXIT(save_with_small_file_limit(), ::testing::ExitedWithCode(EXIT_CANNOT_SAVE), "");
    expect_untouched(before);
}

TEST_F(SaveDeathTest, DirectoryUnderTheNameIsNotRotatedAway) {
    // rename moves a directory as readily as a file, so without a check the rotation would turn it
    // into checking.old and lose the backup.
    mkdir("checking.001", 0755);
    write_file("checking.old", "OLD");
    put_file("unused", "checking.act", "checking.act", false, make_money('+', 1, 0),
             make_money('+', 0, 0), {{5, ' ', {'+', 1, 0}, ""}});
    unlink("unused");
    const std::set<std::string> before = listing();
    EXPECT_EXIT(save_account_file("checking.001", "checking.old", "checking.bad"),
                ::testing::ExitedWithCode(EXIT_CANNOT_SAVE), "");
    EXPECT_EQ(listing(), before);
    EXPECT_EQ(read_file("checking.old"), "OLD");
}

TEST_F(SaveDeathTest, UnwritableDirectoryLeavesEveryFileAsItWas) {
    if (geteuid() == 0) GTEST_SKIP() << "root ignores file modes";
    write_file("checking.act", fixture("file_worked_example.act"));
    write_file("checking.old", "OLD");
    write_file("checking.bad", "BAD");
    const std::set<std::string> before = listing();
    open_file("checking.act");
    // Without write permission on the directory no file can be created, renamed or removed in it,
    // though the files themselves remain writable.
    chmod(".", 0555);
    EXPECT_EXIT(save_account_file("checking.act", "checking.old", "checking.bad"),
                ::testing::ExitedWithCode(EXIT_CANNOT_SAVE), "");
    // Has to be undone before the test ends, or the files in the directory could not be deleted.
    chmod(".", 0755);
    expect_untouched(before);
}

TEST_F(SaveDeathTest, FailureMessages) {
    // In this style the child starts the test program anew and runs this test from the top to the
    // statement in question, instead of continuing from a fork. The checks are therefore on exit
    // status and message, not on files left behind.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    write_file("checking.act", fixture("file_worked_example.act"));
    open_file("checking.act");
    EXPECT_EXIT(save_with_small_file_limit(), ::testing::ExitedWithCode(EXIT_CANNOT_SAVE),
                "Could not write file checking.act for account.  Please check disk.");
    // The directory does not exist, so the failure is in opening and not in writing, and the
    // message differs accordingly.
    EXPECT_EXIT(save_account_file("no-such-dir/checking.act", "checking.old", "checking.bad"),
                ::testing::ExitedWithCode(EXIT_CANNOT_SAVE),
                "Could not open file no-such-dir/checking.act for account.  Please check disk.");
    // Replaces both checking.act and the Register's contents, so the closed file must be loaded
    // again before the last case.
    build_series();
    unlink("checking.002");
    open_file("checking.001");
    EXPECT_EXIT(save_and_update_series("checking.001", "checking.old", "checking.bad"),
                ::testing::ExitedWithCode(EXIT_NEXT_FILE_MISSING),
                "Could not open file checking.002 for updating.  Please check disk.");
}

}  // namespace
