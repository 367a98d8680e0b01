/*
 * Tests the conversion of a version-1 account text into a series of version 2.00 files. Entries
 * are generated so that their values can be computed from the entry's index k; the conversion then
 * writes real files, which are parsed back into the Register or compared as bytes. The conversion
 * takes its entry count from the global Register, so that must be set before the call, and it
 * leaves the last file loaded there until the next parse replaces it. The later tests feed it
 * short or malformed text, and cases it must refuse with the disk unchanged.
 */
#include "files/convert_v1.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "console/clock.h"
#include "console/console.h"
#include "console/headless.h"
#include "files/account_file.h"
#include "register/register.h"
#include "support/test_support.h"

namespace {

// Version-1 entry k: its amount's dollars are k, so every row can be traced
// back to the entry it came from. Every third entry is a deposit (number 0);
// every fourth is marked; comments are 20 characters, the last one 'Z'.
std::string v1_line(unsigned long k, bool checks = true) {
    char line[160];
    // Entry 4 gets number 1004 and entry 6 gets 0. With checks false the number is 0 for any k,
    // which lets a test build a stretch without checks.
    unsigned number = checks && k % 3 != 0 ? static_cast<unsigned>(1000 + k) : 0;
    // Cents are printed without padding, so k = 5 gives "5.5". The different moduli 100, 7 and 9
    // help to show up amount, total and balance being swapped.
    std::snprintf(
        line, sizeof line, "\"%c\"%u  \"-\"%lu.%lu  \"+\"%lu.%lu  \"+\"%lu.%lu  \"C%018luZ\" \r\n",
        k % 4 == 0 ? 'X' : ' ', number, k, k % 100, 100000 + k, k % 7, 200000 + k, k % 9, k);
    return line;
}

// Entries 0..n, or only the first `present` of them.
std::string v1_entries(unsigned long n, long present = -1) {
    std::string out;
    // A count of n means n + 1 lines, because entry 0 is the starting row and is not counted. A
    // value of present of 0 or more replaces that number, so the text can hold fewer lines than
    // the header claims.
    unsigned long lines = present < 0 ? n + 1 : static_cast<unsigned long>(present);
    for (unsigned long k = 0; k < lines; ++k) out += v1_line(k);
    return out;
}

// The header states n whatever the entries text holds, so a test can make the two disagree.
std::string v1_file(unsigned long n, const std::string& entries) {
    char head[80];
    std::snprintf(head, sizeof head,
                  "1.00  checking.act  checking.act \r\n%4lu   06/15/90   14:30:00\r\n", n);
    return head + entries;
}

// Lists files and directories by name, without descending. Comparing the whole set also catches
// leftovers, such as a temporary file that was not removed.
std::set<std::string> files_here() {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator("."))
        names.insert(e.path().filename().string());
    return names;
}

// Parses a written file of the series into the Register.
void parse_series_file(const std::string& name, bool active) {
    // The Register must be prepared for the right kind of file before parsing, since the count of
    // an active file leaves out slot 0 and that of a closed file includes it.
    fresh_register(active);
    // A failed ASSERT returns from this helper alone; the calling test goes on with whatever the
    // Register then holds.
    ASSERT_EQ(parse_account_text(read_file(name), nullptr), 0) << name;
}

// Returns a std::string so that comparisons look at the characters and not at pointers.
std::string comment_of(int slot) {
    return reg.slots[slot].comment;
}

// Removes everything in the current directory, subdirectories included, so it may run only while
// the test's own directory is current.
void clear_here() {
    for (const auto& e : std::filesystem::directory_iterator("."))
        std::filesystem::remove_all(e.path());
}

class ConvertTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A fixed clock makes the date and time written into the converted files predictable,
        // which the stamp checks and the byte-for-byte comparison need.
        clock_fix("01/02/03", "04:05:06");
        headless_reset();
        fresh_register(true);
    }
    void TearDown() override {
        clock_fix("", "");
        // This flag is global and outlives the fixture, so it is put back for whichever test runs
        // next.
        is_active_file = 1;
    }
    // As the loader leaves things: the version-1 file on disk, count in the Register.
    void convert(unsigned long n, const std::string& entries) {
        std::string whole = v1_file(n, entries);
        write_file("checking.act", whole);
        original = whole;
        // The count is narrowed to 16 bits, so n must stay at or below 65535 here.
        reg.entry_count = static_cast<uint16_t>(n);
        // The converter gets the text after the header, while the file on disk holds header and
        // entries together.
        convert_version1_file(entries, "checking.act");
    }
    TempDir dir;
    // The exact bytes written as "checking.act", kept for comparison with the backup after the
    // conversion.
    std::string original;
};

// What one file of the series must contain. The links form a ring at the front: the first file's
// prev is "checking.act", and the active file's next is itself.
struct SeriesFile {
    const char* name;
    const char* prev;
    const char* next;
    // Closed files count slot 0 and the active file does not: 500 in "checking.001" means slots
    // 0..499, while 201 in "checking.act" means slots 1..201 after the carry-over.
    int count;
    long first_entry;  // version-1 entry in slot 1 (-1: none)
    long last_entry;   // version-1 entry in the last slot
};

struct SeriesCase {
    unsigned long n;
    std::vector<SeriesFile> files;
};

// The cases sit on both sides of each boundary. Slot 0 is taken by entry 0 or a carry-over, so a
// file has room for 499 further entries: n = 998 fills two files and n = 999 opens a third with a
// single entry.
const SeriesCase SERIES_CASES[] = {
    {0, {{"checking.act", "checking.act", "checking.act", 0, -1, 0}}},
    {1, {{"checking.act", "checking.act", "checking.act", 1, 1, 1}}},
    {499, {{"checking.act", "checking.act", "checking.act", 499, 1, 499}}},
    {500,
     {{"checking.001", "checking.act", "checking.act", 500, 1, 499},
      {"checking.act", "checking.001", "checking.act", 1, 500, 500}}},
    {700,
     {{"checking.001", "checking.act", "checking.act", 500, 1, 499},
      {"checking.act", "checking.001", "checking.act", 201, 500, 700}}},
    {998,
     {{"checking.001", "checking.act", "checking.act", 500, 1, 499},
      {"checking.act", "checking.001", "checking.act", 499, 500, 998}}},
    {999,
     {{"checking.001", "checking.act", "checking.002", 500, 1, 499},
      {"checking.002", "checking.001", "checking.act", 500, 500, 998},
      {"checking.act", "checking.002", "checking.act", 1, 999, 999}}},
    {2000,
     {{"checking.001", "checking.act", "checking.002", 500, 1, 499},
      {"checking.002", "checking.001", "checking.003", 500, 500, 998},
      {"checking.003", "checking.002", "checking.004", 500, 999, 1497},
      {"checking.004", "checking.003", "checking.act", 500, 1498, 1996},
      {"checking.act", "checking.004", "checking.act", 4, 1997, 2000}}},
};

}  // namespace

TEST(Version1FileCount, CountsAsTheSplitDoes) {
    // The result is n / 499 rounded up, but at least 1. For example 1497 is exactly 3 * 499 and
    // gives 3, and 1498 gives 4.
    const unsigned long table[][2] = {{0, 1},        {499, 1},      {500, 2},      {998, 2},
                                      {999, 3},      {1497, 3},     {1498, 4},     {9999, 21},
                                      {100000, 201}, {498501, 999}, {498502, 1000}};
    for (const auto& row : table) EXPECT_EQ(version1_file_count(row[0]), row[1]) << row[0];
}

TEST_F(ConvertTest, SplitsIntoTheSeries) {
    for (const SeriesCase& c : SERIES_CASES) {
        SCOPED_TRACE("n = " + std::to_string(c.n));
        // All cases share one fixture, so files and Register contents of the previous case must go
        // first, or the exact file list below would fail.
        clear_here();
        clear_register();
        reset_register_for_load();
        convert(c.n, v1_entries(c.n));

        // The Register holds the last file, and is_active_file is 1.
        EXPECT_EQ(is_active_file, 1);
        // Must be checked before the loop below, which parses other files into the same Register.
        EXPECT_EQ(reg.entry_count, c.files.back().count);

        std::set<std::string> expected = {"checking.act", "act_prev.old"};
        for (const SeriesFile& f : c.files) expected.insert(f.name);
        EXPECT_EQ(files_here(), expected);
        EXPECT_EQ(read_file("act_prev.old"), original);

        // Lives across the files of a case. With n = 999 it is 1499 after "checking.001" and 1998
        // after "checking.002", and the next file's slot 0 must show it.
        uint16_t carried = 0;  // last non-zero check number so far
        for (size_t fi = 0; fi < c.files.size(); ++fi) {
            const SeriesFile& f = c.files[fi];
            SCOPED_TRACE(f.name);
            bool active = std::strcmp(f.name, "checking.act") == 0;
            parse_series_file(f.name, active);
            EXPECT_STREQ(reg.version, "2.00");
            EXPECT_STREQ(reg.prev_file, f.prev);
            EXPECT_STREQ(reg.next_file, f.next);
            EXPECT_EQ(reg.entry_count, f.count);
            EXPECT_STREQ(reg.last_date, "01/02/03");
            EXPECT_STREQ(reg.last_time, "04:05:06");

            const Entry& zero = reg.slots[0];
            // The first file's slot 0 is version-1 entry 0 itself. In later files it is a made-up
            // row with a zero amount that repeats the total and balance of the previous file's
            // last entry: 100499 and 200499 in "checking.002".
            if (fi == 0) {
                EXPECT_EQ(zero.amount.dollars, 0u);
                EXPECT_EQ(zero.total.dollars, 100000u);
                EXPECT_EQ(zero.mark, 'O');
            } else {
                long before = c.files[fi - 1].last_entry;
                EXPECT_EQ(zero.mark, ' ');
                EXPECT_EQ(zero.number, carried);
                EXPECT_TRUE(money_equal(zero.amount, make_money('+', 0, 0)));
                EXPECT_EQ(zero.total.dollars, 100000u + before);
                EXPECT_EQ(zero.balance.dollars, 200000u + before);
                EXPECT_EQ(comment_of(0), "Carry-over.        ");
            }
            // For n = 0 this gives 0, so the loop over slots does not run and the first_entry of
            // -1 is never used.
            int last = active ? f.count : f.count - 1;
            EXPECT_EQ(reg.slots[last].amount.dollars, static_cast<uint32_t>(f.last_entry))
                << "last slot " << last;
            for (int s = 1; s <= last; ++s) {
                // In "checking.002" slot 1 is entry 500 and slot 499 is entry 998.
                unsigned long k =
                    static_cast<unsigned long>(f.first_entry) + static_cast<unsigned long>(s - 1);
                const Entry& e = reg.slots[s];
                // Stops at the first misplaced row, since one shift would otherwise report
                // hundreds of failures.
                ASSERT_EQ(e.amount.dollars, k) << "slot " << s;
                EXPECT_EQ(e.amount.cents, k % 100);
                EXPECT_EQ(e.total.dollars, 100000 + k);
                EXPECT_EQ(e.balance.cents, k % 9);
                // The version-1 mark 'X' must come back as 'O'.
                EXPECT_EQ(e.mark, k % 4 == 0 ? 'O' : ' ');
                char kept[32];
                std::snprintf(kept, sizeof kept, "C%018lu", k);
                EXPECT_EQ(comment_of(s), kept) << "the 20th character is dropped";
                // Updated after slot 0 was checked, so that check sees the number from the earlier
                // files.
                if (e.number != 0) carried = e.number;
            }
        }
    }
}

TEST_F(ConvertTest, MatchesTheExpectedSeriesByteForByte) {
    std::string v1 = fixture("v1_series.act");
    write_file("checking.act", v1);
    size_t rest = 0;
    // The parser recognises version 1, stores the count in the Register and sets rest to where the
    // entries begin; the conversion depends on both.
    ASSERT_EQ(parse_account_text(v1, &rest), PARSE_VERSION1_TEXT);
    ASSERT_EQ(reg.entry_count, 500);
    convert_version1_file(v1.substr(rest), "checking.act");

    EXPECT_EQ(read_file("checking.001"), fixture("v1_series_expected.001"));
    EXPECT_EQ(read_file("checking.act"), fixture("v1_series_expected.act"));
    EXPECT_EQ(read_file("act_prev.old"), v1);
    EXPECT_EQ(files_here(),
              (std::set<std::string>{"checking.001", "checking.act", "act_prev.old"}));
}

TEST_F(ConvertTest, AnEarlierBackupIsReplacedAndNoSpareRemains) {
    // Both backup names are taken beforehand, so the rotation has to displace two older files.
    write_file("act_prev.old", "an earlier conversion");
    write_file("act_prev.bad", "older still");
    convert(999, v1_entries(999));
    EXPECT_EQ(read_file("act_prev.old"), original);
    EXPECT_FALSE(path_exists("act_prev.bad"));
}

// Every file of the converted series, and the kept version-1 file, has the
// mode (and, where the process may set it, the owner) of the version-1
// file: a private account stays private.
TEST_F(ConvertTest, TheSeriesTakesTheModeAndOwnerOfTheVersion1File) {
    // Under this umask a file created with mode 0666 would end up 0644, so finding 0600 later
    // shows that the mode was carried over.
    const mode_t umask_before = umask(022);
    const std::string entries = v1_entries(999);
    write_file("checking.act", v1_file(999, entries));
    ASSERT_EQ(chmod("checking.act", 0600), 0);
    // Changing a file's owner needs root, so the owner is tested only then.
    bool root = geteuid() == 0;
    if (root) {
        ASSERT_EQ(chown("checking.act", 1234, 2345), 0);
    }
    reg.entry_count = 999;
    convert_version1_file(entries, "checking.act");
    umask(umask_before);
    for (const char* name : {"checking.001", "checking.002", "checking.act", "act_prev.old"}) {
        SCOPED_TRACE(name);
        struct stat st;
        ASSERT_EQ(stat(name, &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u);
        if (root) {
            EXPECT_EQ(st.st_uid, 1234u);
            EXPECT_EQ(st.st_gid, 2345u);
        }
    }
}

TEST_F(ConvertTest, CarryOverKeepsANumberFromAnEarlierFile) {
    // Entries 500 and on are deposits: the files after the first hold no check.
    std::string entries;
    // Entries 500 to 1200 get number 0, which leaves entry 499 as the last one with a check
    // number.
    for (unsigned long k = 0; k <= 1200; ++k) entries += v1_line(k, k < 500);
    convert(1200, entries);
    uint16_t last_check = 1000 + 499;  // 499 is not a multiple of 3
    for (const char* name : {"checking.002"}) {
        parse_series_file(name, false);
        EXPECT_EQ(reg.slots[0].number, last_check) << name;
    }
    // The number has crossed two file boundaries: "checking.002" held it in its carry-over row
    // alone.
    parse_series_file("checking.act", true);
    EXPECT_EQ(reg.slots[0].number, last_check);
}

TEST_F(ConvertTest, AFileThatEndsEarlyStillGivesEveryFile) {
    // n = 1000 claims three files; the text stops after entry 599.
    convert(1000, v1_entries(1000, 600));
    // The number of files follows the claimed count, 1000 / 499 rounded up, and not the lines
    // found.
    EXPECT_EQ(files_here(), (std::set<std::string>{"checking.001", "checking.002", "checking.act",
                                                   "act_prev.old"}));
    parse_series_file("checking.002", false);
    EXPECT_EQ(reg.entry_count, 101);  // carry-over and entries 500..599
    EXPECT_EQ(reg.slots[100].amount.dollars, 599u);
    EXPECT_STREQ(reg.next_file, "checking.act");
    parse_series_file("checking.act", true);
    EXPECT_EQ(reg.entry_count, 0);  // the carry-over is the new-entry row
    EXPECT_STREQ(reg.prev_file, "checking.002");
    EXPECT_EQ(reg.slots[0].total.dollars, 100000u + 599u);
    EXPECT_EQ(comment_of(0), "Carry-over.        ");
}

TEST_F(ConvertTest, ALineCutShortTakesNothingFromAnEarlierFile) {
    // Entry 600 ends after its amount: its total must not be the one that
    // slot 101 held in the first file (entry 101).
    std::string entries = v1_entries(1000, 600);
    // Slot 1 of "checking.002" is entry 500, so this entry 600 lands in slot 101.
    entries += "\" \"1600  \"-\"600.0  ";
    convert(1000, entries);
    parse_series_file("checking.002", false);
    ASSERT_EQ(reg.entry_count, 102);
    const Entry& cut = reg.slots[101];
    EXPECT_EQ(cut.number, 1600);
    EXPECT_EQ(cut.amount.dollars, 600u);
    // Missing fields must come out as zero amounts and a blank comment of 19 spaces.
    EXPECT_TRUE(money_equal(cut.total, make_money('+', 0, 0)));
    EXPECT_TRUE(money_equal(cut.balance, make_money('+', 0, 0)));
    EXPECT_EQ(comment_of(101), std::string(19, ' '));
}

TEST_F(ConvertTest, MalformedLinesStayInsideTheSlots) {
    // Garbage, a comment without its closing quote, and a comment longer
    // than 20 characters: nothing is written beyond a slot's comment.
    std::string entries =
        v1_line(0) + "garbage without any structure\r\n" +
        "\" \"5  \"-\"1.1  \"+\"2.2  \"+\"3.3  \"this comment runs on far beyond twenty\" \r\n" +
        "\"";
    convert(3, entries);
    EXPECT_EQ(is_active_file, 1);
    // How the garbage is interpreted is left open; the test asks that each comment still ends
    // within its 19 characters and that the count stays within the claimed 3.
    for (int s = 0; s <= reg.entry_count; ++s)
        EXPECT_LE(std::strlen(reg.slots[s].comment), 19u) << s;
    parse_series_file("checking.act", true);
    EXPECT_LE(reg.entry_count, 3);
    EXPECT_EQ(read_file("act_prev.old"), original);
}

TEST_F(ConvertTest, TooManyFilesIsRefusedAndNothingWritten) {
    write_file("checking.act", "1.00  checking.act  checking.act \r\n");
    std::string before = read_file("checking.act");
    // The count is passed directly because 498502 does not fit the 16 bits used for the Register's
    // count. It would need 1000 files and is refused although the text has just three entries.
    // EXPECT_EXIT runs the call in a child process that shares this directory, so the file checks
    // afterwards see what it did.
    EXPECT_EXIT(convert_version1_entries(v1_entries(2), "checking.act", 499ul * 999 + 1),
                ::testing::ExitedWithCode(EXIT_NOT_A_SERIES_FILE), "too many entries");
    EXPECT_EQ(files_here(), std::set<std::string>{"checking.act"});
    EXPECT_EQ(read_file("checking.act"), before);
}

TEST_F(ConvertTest, AFileThatCannotBeWrittenLeavesTheOriginal) {
    // A directory stands where the second file of the series must go.
    ASSERT_EQ(mkdir("checking.002", 0755), 0);
    // With n = 999 the series needs "checking.001", "checking.002" and "checking.act", so the
    // blocked name comes after one that could be written.
    std::string entries = v1_entries(999);
    std::string whole = v1_file(999, entries);
    write_file("checking.act", whole);
    reg.entry_count = 999;
    EXPECT_EXIT(convert_version1_file(entries, "checking.act"), ::testing::ExitedWithCode(16),
                "checking.002");
    EXPECT_EQ(read_file("checking.act"), whole);
    // One change: nothing of the series is left behind either.
    EXPECT_EQ(files_here(), (std::set<std::string>{"checking.002", "checking.act"}));
}

TEST_F(ConvertTest, ADirectoryUnderTheBackupNameIsRefusedBeforeAnythingIsWritten) {
    // With both backup names taken by directories the rotation could not
    // move the version-1 file aside before the new "checking.act" replaced it.
    for (const char* name : {"act_prev.old", "act_prev.bad"}) {
        ASSERT_EQ(mkdir(name, 0755), 0);
        // The directories must not be empty: an empty one can be deleted or replaced by a rename
        // of another directory, which would let the rotation go ahead.
        write_file(std::string(name) + "/keep", "x");
    }
    std::string entries = v1_entries(999);
    std::string whole = v1_file(999, entries);
    write_file("checking.act", whole);
    reg.entry_count = 999;
    EXPECT_EXIT(convert_version1_file(entries, "checking.act"), ::testing::ExitedWithCode(16),
                "act_prev.old");
    EXPECT_EQ(read_file("checking.act"), whole);
    // No "checking.001" may appear, which shows the refusal left none of the series behind.
    EXPECT_EQ(files_here(),
              (std::set<std::string>{"checking.act", "act_prev.old", "act_prev.bad"}));
}
