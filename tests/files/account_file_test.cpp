/*
 * Checks how account file text becomes the rows of the global register and how those rows become
 * text again, byte for byte. Most tests put text through load_account_file or parse_account_text,
 * look at reg, and compare what format_account_text then gives. parse_account_text answers with a
 * result code, while load_account_file ends the process on a bad file, so its failures are tested
 * in child processes. reg and is_active_file are shared by the code under test, so a test sets
 * them up before it parses or formats. The last part holds two readers of a single entry line,
 * scan_entry_line and scan_entry_fields, against each other.
 */
#include "files/account_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "console/clock.h"
#include "console/headless.h"
#include "files/save.h"
#include "register/register.h"
#include "support/bad_files.h"
#include "support/fixtures.h"
#include "support/money_check.h"
#include "support/test_support.h"

namespace {

using AccountFileTest = RegisterLoadTest;

// A closed file of count slots with an ordinary header.
void set_closed_header(int count) {
    // With is_active_file at 0 the format writes exactly count rows, slots 0 to count - 1, and no
    // new-entry row after them. Only the header is filled in here; the caller fills the slots.
    // Both file names are names of a series because some callers parse the text again, and other
    // names would be refused.
    is_active_file = 0;
    std::strcpy(reg.version, "2.00");
    std::strcpy(reg.prev_file, "checking.act");
    std::strcpy(reg.next_file, "checking.act");
    std::strcpy(reg.last_date, "06/16/90");
    std::strcpy(reg.last_time, "09:05:07");
    reg.entry_count = static_cast<uint16_t>(count);
}

// Drops every carriage return, not just those before a line feed.
std::string to_lf(std::string s) {
    std::string out;
    for (char c : s)
        if (c != '\r') out += c;
    return out;
}

TEST_F(AccountFileTest, LoadsWorkedExample) {
    write_file("checking.act", fixture("file_worked_example.act"));
    load_account_file("checking.act");
    EXPECT_STREQ(reg.version, "2.00");
    EXPECT_STREQ(reg.prev_file, "checking.act");
    EXPECT_STREQ(reg.next_file, "checking.act");
    // The count leaves out the new-entry row: a count of 2 here goes with three rows, slots 0 to
    // 2, the last being number 102 with a zero amount.
    EXPECT_EQ(reg.entry_count, 2);
    EXPECT_STREQ(reg.last_date, "06/16/90");
    EXPECT_STREQ(reg.last_time, "09:05:07");
    const Entry* s = reg.slots;
    EXPECT_EQ(s[0].mark, 'O');
    EXPECT_EQ(s[0].number, 0);
    EXPECT_MONEY(s[0].amount, '+', 500, 0);
    EXPECT_EQ(s[1].mark, ' ');
    EXPECT_EQ(s[1].number, 101);
    EXPECT_MONEY(s[1].amount, '-', 25, 5);  // written 25.5: five cents
    EXPECT_MONEY(s[1].total, '+', 474, 95);
    EXPECT_MONEY(s[1].balance, '+', 500, 0);
    EXPECT_EQ(s[2].number, 102);
    EXPECT_MONEY(s[2].amount, '+', 0, 0);
    // Comments come back at their full written width of 19, blanks included; they are not trimmed.
    for (int i = 0; i <= 2; ++i) EXPECT_STREQ(s[i].comment, "                   ") << i;
    // and it writes back byte for byte
    EXPECT_EQ(format_account_text(), fixture("file_worked_example.act"));
}

TEST_F(AccountFileTest, WritesWorkedExampleFromRegister) {
    std::strcpy(reg.version, "2.00");
    std::strcpy(reg.prev_file, "checking.act");
    std::strcpy(reg.next_file, "checking.act");
    reg.entry_count = 2;
    std::strcpy(reg.last_date, "06/16/90");
    std::strcpy(reg.last_time, "09:05:07");
    Entry* s = reg.slots;
    // Row 0 starts as 'X' although the fixture has 'O' there, so mark_saved_rows has to run before
    // the text is made. Slot 3 lies past the last row: it must keep its 'X' and stay out of the
    // text. The empty comments are written as 19 blanks, which is why this register gives the same
    // bytes as the loaded one.
    s[0] = Entry{0, 'X', {'+', 500, 0}, {'+', 500, 0}, {'+', 500, 0}, ""};
    s[1] = Entry{101, ' ', {'-', 25, 5}, {'+', 474, 95}, {'+', 500, 0}, ""};
    s[2] = Entry{102, ' ', {'+', 0, 0}, {'+', 474, 95}, {'+', 500, 0}, ""};
    s[3] = Entry{103, 'X', {'+', 1, 0}, {'+', 1, 0}, {'+', 1, 0}, "beyond last row"};
    mark_saved_rows();
    EXPECT_EQ(s[0].mark, 'O');
    EXPECT_EQ(s[3].mark, 'X');
    EXPECT_EQ(format_account_text(), fixture("file_worked_example.act"));
}

TEST_F(AccountFileTest, ClosedFileWithQuotesMinusZeroAndSmallCents) {
    is_active_file = 0;
    write_file("checking.001", fixture("file_closed_quotes.act"));
    reg.slots[3].number = 4321;  // beyond the file: must stay
    load_account_file("checking.001");
    const Entry* s = reg.slots;
    EXPECT_EQ(reg.entry_count, 3);
    EXPECT_STREQ(reg.next_file, "checking.002");
    EXPECT_STREQ(s[0].comment, "Carry-over.        ");
    // A zero keeps its minus sign; read as plain zero it would be written back with '+' and the
    // bytes would differ.
    EXPECT_MONEY(s[0].total, '-', 0, 0);
    EXPECT_EQ(s[1].mark, 'X');
    EXPECT_MONEY(s[1].amount, '-', 0, 7);
    // Quotes inside a comment are ordinary characters. The comment ends after 19 characters, not
    // at the next quote, so this one comes through whole.
    EXPECT_STREQ(s[1].comment, "say \"hi\" 19 chars!!");
    EXPECT_MONEY(s[2].amount, '+', 12, 70);
    EXPECT_STREQ(s[2].comment, "exactly nineteen ch");
    EXPECT_EQ(s[3].number, 4321);
    EXPECT_EQ(format_account_text(), fixture("file_closed_quotes.act"));
}

TEST_F(AccountFileTest, LoneLineFeedsReadAlike) {
    write_file("checking.act", to_lf(fixture("file_worked_example.act")));
    load_account_file("checking.act");
    EXPECT_EQ(reg.slots[2].number, 102);
    EXPECT_MONEY(reg.slots[1].total, '+', 474, 95);
    // The text was read with bare line feeds, yet it is written with the carriage returns of the
    // fixture.
    EXPECT_EQ(format_account_text(), fixture("file_worked_example.act"));
}

TEST_F(AccountFileTest, ReadsOnlyTheCountedLines) {
    std::string text = fixture("file_worked_example.act");
    // A fourth entry line where the count of 2 calls for three. Its number 555 and mark 'X' differ
    // from what slot 3 holds, so reading it would show.
    text += crlf("\"X\"555  \"+\"9.9  \"+\"9.9  \"+\"9.9  \"extra line         \" \n");
    write_file("checking.act", text);
    reg.slots[3].number = 77;
    load_account_file("checking.act");
    EXPECT_EQ(reg.slots[3].number, 77);
    EXPECT_EQ(reg.slots[3].mark, ' ');
}

TEST_F(AccountFileTest, FullClosedFileStopsAtItsEnd) {
    is_active_file = 0;
    std::string text = crlf("2.00  checking.act  checking.act \n 500   06/16/90   09:05:07\n");
    for (int i = 0; i < 500; ++i) {
        char line[128];
        std::snprintf(line, sizeof line,
                      "\" \"%d  \"+\"%d.%d  \"+\"0.0  \"+\"0.0  \"%-19.19s\" \r\n", i, i, i % 100,
                      "row");
        text += line;
    }
    write_file("checking.001", text);
    // The 500 lines belong in slots 0 to 499. Slot 500 gets known values before the load so that a
    // write one row too far would show.
    reg.slots[500].number = 9;
    reg.slots[500].comment[0] = 'k';
    load_account_file("checking.001");
    EXPECT_EQ(reg.entry_count, 500);
    EXPECT_EQ(reg.slots[499].number, 499);
    EXPECT_MONEY(reg.slots[499].amount, '+', 499, 99);
    EXPECT_EQ(reg.slots[500].number, 9);
    EXPECT_EQ(reg.slots[500].comment[0], 'k');
    EXPECT_EQ(format_account_text(), text);
}

TEST_F(AccountFileTest, CommentWidthOnWriting) {
    struct Case {
        const char* comment;
        const char* written;
    };
    // Short comments are padded with blanks to 19 characters, and the last one, 20 characters
    // long, loses its final '!'.
    const Case cases[] = {
        {"", "                   "},
        {"Carry-over.", "Carry-over.        "},
        {"exactly nineteen ch", "exactly nineteen ch"},
        {"twenty characters!!!", "twenty characters!!"},
    };
    set_closed_header(1);
    for (const Case& c : cases) {
        reg.slots[0] = Entry{0, ' ', {'+', 0, 0}, {'+', 0, 0}, {'+', 0, 0}, ""};
        // The longest case copies 20 characters and the closing NUL, so the comment array needs
        // room for at least 21 bytes.
        std::strcpy(reg.slots[0].comment, c.comment);
        std::string text = format_account_text();
        std::string want = std::string("\"") + c.written + "\" \r\n";
        ASSERT_GE(text.size(), want.size());
        // The closed file has a single row, so its comment is the last thing in the text and the
        // tail can be compared without knowing what stands before it.
        EXPECT_EQ(text.substr(text.size() - want.size()), want) << c.comment;
        // reads back as the 19 characters written
        reset_register_for_load();
        ASSERT_EQ(parse_account_text(text, nullptr), 0);
        EXPECT_STREQ(reg.slots[0].comment, c.written);
    }
}

TEST_F(AccountFileTest, MoneyFieldsRoundTrip) {
    // 0.7 and 0.70 are different amounts, seven and seventy cents, as are 25.5 and 25.50. The list
    // also has a zero with a minus sign and the largest dollars a 32-bit field can hold.
    const Money values[] = {{'+', 0, 7},   {'+', 0, 70},          {'-', 0, 0},
                            {'+', 0, 0},   {'-', 9999999, 99},    {'+', 25, 5},
                            {'+', 25, 50}, {'+', 4294967295u, 99}};
    set_closed_header(1);
    for (const Money& m : values) {
        reg.slots[0].mark = ' ';
        reg.slots[0].number = 0;
        reg.slots[0].amount = m;
        reg.slots[0].total = m;
        reg.slots[0].balance = m;
        std::string text = format_account_text();
        // Emptied between writing and reading, so the values compared below can only have come
        // from the text.
        clear_register();
        ASSERT_EQ(parse_account_text(text, nullptr), 0);
        EXPECT_TRUE(money_equal(reg.slots[0].amount, m))
            << show(m) << " read " << show(reg.slots[0].amount);
        EXPECT_TRUE(money_equal(reg.slots[0].balance, m)) << show(m);
    }
    reg.slots[0].amount = make_money('-', 0, 0);
    // Total and balance still hold the last value of the loop, with a plus sign, so this piece can
    // only be the amount.
    EXPECT_NE(format_account_text().find("\"-\"0.0  "), std::string::npos);
    reg.slots[0].amount = make_money('+', 0, 7);
    EXPECT_NE(format_account_text().find("\" \"0  \"+\"0.7  "), std::string::npos);
}

// The entry lines against the printf layouts they must match byte for byte.
TEST_F(AccountFileTest, EntryLinesMatchPrintfLayouts) {
    // The extremes of the 16-bit number and the 32-bit dollars, a comment of 20 characters that
    // gets cut, and a mark and a sign that are NUL bytes. Cents of 65535 show that the format
    // writes the field as it stands, with no limit at 99.
    const Entry entries[] = {
        {0, ' ', {'+', 0, 0}, {'-', 0, 0}, {'+', 0, 7}, ""},
        {65535, 'X', {'-', 4294967295u, 99}, {'+', 10, 70}, {'-', 1, 5}, "exactly nineteen ch"},
        {9999, 'O', {'+', 123456, 50}, {'+', 7, 0}, {'+', 0, 99}, "a \"quoted\" one, long"},
        {1, '\0', {'\0', 1, 65535}, {'+', 1, 1}, {'+', 1, 1}, "odd mark"},
    };
    set_closed_header(4);
    std::string want = "2.00  checking.act  checking.act \r\n   4   06/16/90   09:05:07\r\n";
    for (int i = 0; i < 4; ++i) {
        const Entry& e = entries[i];
        reg.slots[i] = e;
        char line[256];
        int n = std::snprintf(line, sizeof line, "\"%c\"%hu  ", e.mark, e.number);
        // Appended by the length snprintf returns, because the line may hold a NUL as its mark or
        // sign; appending it as a C string would stop there.
        want.append(line, static_cast<size_t>(n));
        for (const Money* m : {&e.amount, &e.total, &e.balance}) {
            n = std::snprintf(line, sizeof line, "\"%c\"%lu.%hu  ", m->sign,
                              static_cast<unsigned long>(m->dollars), m->cents);
            want.append(line, static_cast<size_t>(n));
        }
        n = std::snprintf(line, sizeof line, "\"%-19.19s\" \r\n", e.comment);
        want.append(line, static_cast<size_t>(n));
    }
    EXPECT_EQ(format_account_text(), want);
}

// Only the first of the two header lines; each use adds the line with the count, date and time.
const char* const HEAD = "2.00  checking.act  checking.act \r\n";

// Malformed input: a result code, and what the Register then holds.
TEST_F(AccountFileTest, MalformedInputTable) {
    struct Case {
        std::string text;
        int status;
        int entry_count;  // -1: not checked
    };
    std::string h = HEAD;
    // The count is stored even when the file is refused, so a failing code does not mean that reg
    // is unchanged: 502 and 9999 stay in entry_count. It is read in four places, so 12345 gives
    // 1234, and kept in 16 bits, so -1 gives 65535. For version 1.00 a count that is no number is
    // still an error, but the limit of 500 rows is not applied: 900 gives PARSE_VERSION1_TEXT.
    const Case cases[] = {
        {"", EXIT_BAD_FIRST_HEADER_LINE, -1},
        {" \r\n\t \r\n", EXIT_BAD_FIRST_HEADER_LINE, -1},
        {h, EXIT_BAD_SECOND_HEADER_LINE, -1},
        {h + "   \r\n", EXIT_BAD_SECOND_HEADER_LINE, -1},
        {h + " 502   06/16/90   09:05:07\r\n", EXIT_NOT_A_SERIES_FILE, 502},
        {h + "9999   06/16/90   09:05:07\r\n", EXIT_NOT_A_SERIES_FILE, 9999},
        {h + "12345   06/16/90   09:05:07\r\n", EXIT_NOT_A_SERIES_FILE, 1234},  // width 4
        {h + "  -1   06/16/90   09:05:07\r\n", EXIT_NOT_A_SERIES_FILE, 65535},
        // A file holds 500 rows: an active file of 500 is full, 501 is more.
        {h + " 501   06/16/90   09:05:07\r\n", EXIT_NOT_A_SERIES_FILE, 501},
        {h + " 500   06/16/90   09:05:07\r\n", 0, 500},
        {h + "   2   06/16/90   09:05:07\r\n", 0, 2},
        // A damaged header: a count that is not a number, names not of the series.
        {h + "  xy   06/16/90   09:05:07\r\n", EXIT_BAD_SECOND_HEADER_LINE, 0},
        {h + "  2x   06/16/90   09:05:07\r\n", EXIT_BAD_SECOND_HEADER_LINE, 2},
        {"2.00  checking.actXYZ  checking.act \r\n   2   06/16/90   09:05:07\r\n",
         EXIT_BAD_FIRST_HEADER_LINE, -1},
        {"2.00  checking.act  checking.act X \r\n   2   06/16/90   09:05:07\r\n",
         EXIT_BAD_SECOND_HEADER_LINE, -1},
        {"2.00  notes  checking.act \r\n   2   06/16/90   09:05:07\r\n", EXIT_BAD_FIRST_HEADER_LINE,
         -1},
        {"2.00  checking.act  checking.1 \r\n   2   06/16/90   09:05:07\r\n",
         EXIT_BAD_FIRST_HEADER_LINE, -1},
        {"2.00  checking.001  checking.old \r\n   2   06/16/90   09:05:07\r\n",
         EXIT_BAD_FIRST_HEADER_LINE, -1},
        {"1.00  checking.act  checking.act \r\n  xy   06/16/90   09:05:07\r\n",
         EXIT_BAD_SECOND_HEADER_LINE, -1},
        {"1.00  checking.act  checking.act \r\n 900   06/16/90   09:05:07\r\n\"",
         PARSE_VERSION1_TEXT, 900},
    };
    for (const Case& c : cases) {
        clear_register();
        // A start value longer than the texts: if a version-1 result left it unset, substr below
        // would throw instead of passing by chance.
        size_t rest = 12345;
        EXPECT_EQ(parse_account_text(c.text, &rest), c.status) << c.text;
        if (c.entry_count >= 0) {
            EXPECT_EQ(reg.entry_count, c.entry_count) << c.text;
        }
        if (c.status == PARSE_VERSION1_TEXT) {
            // For version-1 text, rest is the offset just after the second header line, where the
            // entries begin; here a lone quote stands there.
            EXPECT_EQ(c.text.substr(rest), "\"");
        }
    }
}

// A file holds slots 0 to 499: a closed file of 500 fills them, an active
// file of 500 holds its new-entry row in slot 500 too (a full file), and a
// count of more is refused in either (a closed file of 502 filled slot 501).
TEST_F(AccountFileTest, AFileHoldsAtMost500Rows) {
    // 503 lines are enough for every count tried, even 502 with a new-entry row after it, so a
    // slot is never left empty just because the text ran out.
    std::string lines;
    for (int i = 0; i < 503; ++i)
        lines += "\" \"7  \"+\"1.1  \"+\"1.1  \"+\"1.1  \"                   \" \r\n";
    for (int active : {0, 1}) {
        SCOPED_TRACE(active);
        is_active_file = static_cast<uint8_t>(active);
        // Cleared in each pass, so a 7 in a slot comes from this pass and not from the one before.
        clear_register();
        EXPECT_EQ(parse_account_text(std::string(HEAD) + " 500   06/16/90   09:05:07\r\n" + lines,
                                     nullptr),
                  0);
        EXPECT_EQ(reg.slots[499].number, 7);
        EXPECT_EQ(reg.slots[500].number, 7);  // read as the count allows
        EXPECT_EQ(reg.slots[501].number, 0);  // and nothing past it
        // Just one row over the limit is enough to be refused, although the text has lines for it.
        for (const char* count : {" 501", " 502"})
            EXPECT_EQ(
                parse_account_text(std::string(HEAD) + count + "   06/16/90   09:05:07\r\n" + lines,
                                   nullptr),
                EXIT_NOT_A_SERIES_FILE)
                << count;
    }
    is_active_file = 1;
}

TEST_F(AccountFileTest, BadFieldsAreReadLeniently) {
    struct Case {
        std::string line;  // the one entry line of a closed file with count 1
        uint16_t number;
        Money amount;
        const char* comment;
    };
    // Worked through: 70000 - 65536 is 4464; 4294967297 dollars wrap to 1 and 65537 cents to 1; -5
    // becomes 65531 and -1 dollars 4294967295. Where a line breaks off, the fields not reached
    // keep what the slot held, hence the 9.9 and "before". The binary case is built with its
    // length of 11, since it contains a NUL that would otherwise end the string.
    const Case cases[] = {
        // numbers beyond their field are kept modulo the field's width
        {"\" \"70000  \"+\"4294967297.65537  ", 4464, {'+', 1, 1}, "before"},
        {"\" \"-5  \"-\"-1.0  ", 65531, {'-', 4294967295u, 0}, "before"},
        // a mark is whatever character stands there
        {"\"\"\"12  \"+\"3.4  ", 12, {'+', 3, 4}, "before"},
        // a missing quote stops the piece; the rest keep their values
        {"X 12 \"+\"3.4  ", 1, {'+', 9, 9}, "before"},
        // no full stop: dollars read, cents kept
        {"\" \"5  \"+\"3 4  ", 5, {'+', 3, 9}, "before"},
        // the comment takes 19 characters whatever they are, a line end too
        {"\" \"5  \"+\"3.4  \"+\"0.0  \"+\"0.0  \"ab\r\ncdefghijklmnopq\" ",
         5,
         {'+', 3, 4},
         "ab\r\ncdefghijklmnopq"},
        // a file that ends inside the comment
        {"\" \"5  \"+\"3.4  \"+\"0.0  \"+\"0.0  \"short", 5, {'+', 3, 4}, "short"},
        // binary garbage
        {std::string("\x01\x02\xff\x00garbage", 11), 1, {'+', 9, 9}, "before"},
    };
    is_active_file = 0;
    for (const Case& c : cases) {
        clear_register();
        // Each field that a case may leave alone gets a value that no case writes there, so a kept
        // field can be told from one that was read.
        reg.slots[0] = Entry{1, ' ', {'+', 9, 9}, {'+', 0, 0}, {'+', 0, 0}, "before"};
        std::string text = std::string(HEAD) + "   1   06/16/90   09:05:07\r\n" + c.line;
        // Damage in the entry line leaves the result at 0; the codes tested above come from the
        // header.
        ASSERT_EQ(parse_account_text(text, nullptr), 0) << c.line;
        const Entry& e = reg.slots[0];
        EXPECT_EQ(e.number, c.number) << c.line;
        EXPECT_TRUE(money_equal(e.amount, c.amount)) << c.line << " -> " << show(e.amount);
        EXPECT_STREQ(e.comment, c.comment) << c.line;
    }
}

// Damaged files of every kind: the reader answers with one of its codes and
// stays inside the slots (the sanitizer build checks the memory).
TEST_F(AccountFileTest, MutatedFilesNeverBreakTheReader) {
    const std::string seeds[] = {fixture("file_worked_example.act"),
                                 fixture("file_closed_quotes.act")};
    // A fixed seed gives the same files on every run, so a failing round can be repeated.
    std::mt19937 rng(20261222);
    int loaded = 0;
    for (int round = 0; round < 3000; ++round) {
        std::string text = mutated_account_text(seeds[round % 2], rng);
        clear_register();
        reset_register_for_load();
        // Closed in every third round while the seeds alternate, so both seeds are read both as
        // active and as closed files.
        is_active_file = static_cast<uint8_t>(round % 3 != 0);
        int status = parse_account_text(text, nullptr);
        ASSERT_TRUE(status == 0 || status == EXIT_BAD_FIRST_HEADER_LINE ||
                    status == EXIT_BAD_SECOND_HEADER_LINE || status == EXIT_NOT_A_SERIES_FILE ||
                    status == PARSE_VERSION1_TEXT)
            << status;
        if (status == 0) {
            ++loaded;
            // A file that loads must leave its last row inside the slots. Formatting it afterwards
            // walks all those rows, so a count that is too large would lead the format out of the
            // array as well.
            EXPECT_LE(last_row(), ENTRY_SLOTS - 1);
            EXPECT_FALSE(format_account_text().empty());
        }
    }
    // Without this the test could pass with nearly all files refused at the header, and the entry
    // lines would hardly be read.
    EXPECT_GT(loaded, 1000);  // most damage is of the lenient kind
}

TEST_F(AccountFileTest, OverlongHeaderWordsAreSplit) {
    // The words are cut by width and the rest goes on to the next field: four characters of
    // 2.000000 are the version, the remaining 0000 becomes prev_file, and the first twelve of
    // checking.act.xyz become next_file.
    std::string text = "2.000000  checking.act.xyz  next \r\n   0   06/16/1990   09:05:07\r\n";
    is_active_file = 0;
    reg.slots[0].number = 3;
    // Split, the words are no names of the series: a damaged header.
    EXPECT_EQ(parse_account_text(text, nullptr), EXIT_BAD_FIRST_HEADER_LINE);
    EXPECT_STREQ(reg.version, "2.00");
    EXPECT_STREQ(reg.prev_file, "0000");
    EXPECT_STREQ(reg.next_file, "checking.act");
    // The header is refused before any entry line is read, so slot 0 still has its number.
    EXPECT_EQ(reg.slots[0].number, 3);
}

// Exit paths run in a child process.
using AccountFileDeathTest = AccountFileTest;

TEST_F(AccountFileDeathTest, LoadFailuresEndTheProcess) {
    // In this style the child starts the test program anew and runs this test from its beginning
    // up to the statement, so the files set up below are made again in the child.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::string h = HEAD;
    write_file("empty.act", "");
    write_file("line1.act", h);
    write_file("count.act", h + " 600   06/16/90   09:05:07\r\n");
    const std::string v1 = "1.00  checking.act  checking.act \r\n   0   06/16/90   09:05:07\r\n";
    write_file("checking.act", v1);
    write_file("checking.001", v1);
    // mkfifo and symlink fail if the name already exists, so each run of this body, the children's
    // included, needs a directory without these names.
    ASSERT_EQ(mkfifo("fifo.act", 0600), 0);
    ASSERT_EQ(symlink("/dev/zero", "zero.act"), 0);
    // The child must end with exactly this code, and its standard error must match the last
    // argument. That argument is a regular expression, so its full stops match any character.
    EXPECT_EXIT(load_account_file("missing.act"),
                ::testing::ExitedWithCode(EXIT_CANNOT_OPEN_ACCOUNT),
                "Could not open file missing.act for account.  Please check file.");
    EXPECT_EXIT(load_account_file("empty.act"),
                ::testing::ExitedWithCode(EXIT_BAD_FIRST_HEADER_LINE),
                "Spurious file empty.act exists, please delete and start over.");
    EXPECT_EXIT(load_account_file("line1.act"),
                ::testing::ExitedWithCode(EXIT_BAD_SECOND_HEADER_LINE),
                "Spurious file line1.act exists");
    EXPECT_EXIT(load_account_file("count.act"), ::testing::ExitedWithCode(EXIT_NOT_A_SERIES_FILE),
                "Spurious file count.act exists");
    // Not a regular file: read to its end, it would never end.
    EXPECT_EXIT(load_account_file("fifo.act"), ::testing::ExitedWithCode(EXIT_CANNOT_OPEN_ACCOUNT),
                "Could not open file fifo.act for account.  Please check file.");
    EXPECT_EXIT(load_account_file("zero.act"), ::testing::ExitedWithCode(EXIT_CANNOT_OPEN_ACCOUNT),
                "Could not open file zero.act for account.  Please check file.");
    // Version-1 text is reported, not read past its header and not asked about.
    headless_reset();
    // One key is typed ahead; if the load asked its question it would take the key, so one key
    // left over shows that nothing was asked.
    headless_type("N");
    std::string entries = "unchanged";
    EXPECT_EQ(load_account_file("checking.act", &entries), LOAD_VERSION1);
    // The text after the header is handed back, and here the file ends with its header. The start
    // value "unchanged" shows that the string really was set.
    EXPECT_EQ(entries, "");
    EXPECT_EQ(headless_keys_left(), 1);
    // Converting writes "checking.act": version-1 text under any other name
    // is refused before the question, whatever the answer would be.
    EXPECT_EXIT(
        {
            headless_reset();
            headless_type("YYY");
            load_account_file("checking.001");
        },
        ::testing::ExitedWithCode(EXIT_NOT_A_SERIES_FILE),
        "Spurious file checking.001 exists, please delete and start over.");
    EXPECT_EQ(read_file("checking.act"), v1);
    EXPECT_EQ(read_file("checking.001"), v1);
    EXPECT_FALSE(file_exists("act_prev.old"));
}

TEST_F(AccountFileDeathTest, FileThatCannotBeWrittenIsRefused) {
    // Root can write to the file whatever its mode, so the load would succeed and the test would
    // fail for no fault of the loader.
    if (geteuid() == 0) GTEST_SKIP() << "root ignores file modes";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    write_file("checking.act", fixture("file_worked_example.act"));
    // Still readable: the load must refuse a file that it could read but that could not be written
    // back.
    chmod("checking.act", 0444);
    EXPECT_EXIT(load_account_file("checking.act"),
                ::testing::ExitedWithCode(EXIT_CANNOT_OPEN_ACCOUNT),
                "Could not open file checking.act for account");
}

}  // namespace

namespace {

// All that a reader of one line leaves behind: the slot, where it stopped, and whether it met the
// end of the text.
struct LineRead {
    Entry slot;
    size_t pos;
    bool eof_met;
};

// The line read starting from a slot full of a marker byte, so that a field
// one reading sets and the other leaves shows.
LineRead read_line_with(void (*scan)(TextScanner&, Entry&, int), const std::string& text,
                        int width) {
    LineRead r;
    // Setting the bytes first also gives the fields that a reader skips a defined value;
    // uninitialized ones could differ by chance between two reads that agree.
    std::memset(&r.slot, 0x5a, sizeof r.slot);
    TextScanner in{&text, 0, false};
    scan(in, r.slot, width);
    r.pos = in.pos;
    r.eof_met = in.eof_met;
    return r;
}

}  // namespace

// A line in the shape the format writes is read in one pass, any other field
// by field; both must give the very same slot, position and end of text, for
// the written shape, its near misses and random damage to it.
TEST(EntryLine, OnePassReadsAsFieldByField) {
    // The first line is the written shape, and the second has the start of another line after it,
    // so a reader that goes too far is caught by its position. The others miss the shape by a
    // little: numbers that overflow, blanks, signs or tabs around digits, digits left out, and
    // texts that end at the comment, in it or before it.
    std::vector<std::string> lines = {
        "\"O\"1234  \"-\"12.34  \"+\"987.65  \"+\"100.0  \"Groceries          \" \r\n",
        "\" \"0  \"+\"0.0  \"+\"0.0  \"+\"0.0  \"                   \" \r\n\"X\"5",
        "\"\"\"65537  \"-\"4294967297.65537  \"+\"1.2  \"+\"3.4  \"a\"b\"c\r\n@x\"y          "
        "\"\n\n",
        "\"O\"1  \"-\"1.2  \"+\"3.4  \"+\"5.6  \"short\" \r\n",
        "\"O\"1  \"-\" 1.2  \"+\"3.4  \"+\"5.6  \"nineteen characters\" \r\n",
        "\"O\"1  \"-\"+1.2  \"+\"3.4  \"+\"5.6  \"nineteen characters\" \r\n",
        "\"O\"1\t\v\f\"-\"1.-2  \"+\"3.4  \"+\"5.6  \"nineteen characters\"",
        "\"O\"1  \"-\"1.2  \"+\"3.4  \"+\"5.6  \"nineteen characters\"",
        "\"O\"1  \"-\"1.2  \"+\"3.4  \"+\"5.6  \"nineteen characters",
        "\"O\"1  \"-\"1.2  \"+\"3.4  \"+\"5.6",
        "\"O\"1  \"-\"1.2  \"+\"3.4  ",
        "\"O\" 1  \"-\"1.2  \"+\"3.4  \"+\"5.6  \"nineteen characters\" \r\n",
        "\"O\"1  \"-\"1.  \"+\"3.4  \"+\"5.6  \"nineteen characters\" \r\n",
        "\"O\"  \"-\"1.2  \"+\"3.4  \"+\"5.6  \"nineteen characters\" \r\n",
        "",
        "\"",
    };
    // A NUL in the literal would end the string as it is built, so '@' holds the place and is
    // replaced here.
    lines[2][lines[2].find('@')] = '\0';  // a NUL inside the comment
    std::mt19937 rng(20261222);
    // A copy, not a reference: the loop below adds to lines, and the vector may move its strings
    // when it grows.
    const std::string written = lines[0];
    // Mostly characters with a meaning in an entry line, so that many edits give a near miss and
    // not plain garbage, plus two bytes that are not printable.
    const std::string bytes = "\"+-. 0123456789\r\n\tXO\x01\xff";
    for (int i = 0; i < 20000; ++i) {
        std::string damaged = written;
        int edits = 1 + static_cast<int>(rng() % 3);
        for (int k = 0; k < edits; ++k) {
            // May be one past the last character. An insertion there appends, but there is nothing
            // to replace or erase, so those two cases check first and then leave the text as it
            // is.
            size_t at = rng() % (damaged.size() + 1);
            char c = bytes[rng() % bytes.size()];
            switch (rng() % 3) {
                case 0:
                    if (at < damaged.size()) damaged[at] = c;
                    break;
                case 1:
                    damaged.insert(at, 1, c);
                    break;
                default:
                    if (at < damaged.size()) damaged.erase(at, 1);
                    break;
            }
        }
        // About one text in four is cut at a random length, possibly to nothing, so the end of the
        // text falls in every part of the line.
        if (rng() % 4 == 0) damaged.resize(rng() % (damaged.size() + 1));
        lines.push_back(damaged);
    }
    for (const std::string& line : lines) {
        for (int width : {19, 20}) {
            // Each reader gets its own slot and scanner on the same text, so neither sees what the
            // other did.
            LineRead fast = read_line_with(scan_entry_line, line, width);
            LineRead fields = read_line_with(scan_entry_fields, line, width);
            const Entry& a = fast.slot;
            const Entry& b = fields.slot;
            // Compared member by member, since a byte comparison of whole structs would also take
            // in any padding, whose content means nothing.
            auto same_money = [](const Money& x, const Money& y) {
                return x.sign == y.sign && x.dollars == y.dollars && x.cents == y.cents;
            };
            // The comment is compared over its whole array: a string comparison would stop at the
            // NUL placed in the third line, and would miss bytes that one reader set and the other
            // left.
            bool same = a.mark == b.mark && a.number == b.number &&
                        same_money(a.amount, b.amount) && same_money(a.total, b.total) &&
                        same_money(a.balance, b.balance) &&
                        std::memcmp(a.comment, b.comment, sizeof a.comment) == 0;
            ASSERT_TRUE(same) << "width " << width << ": " << testing::PrintToString(line);
            // The position has to agree too, because the next entry line is read from where this
            // one stopped; a difference of one byte would shift all rows after it.
            ASSERT_EQ(fast.pos, fields.pos) << testing::PrintToString(line);
            ASSERT_EQ(fast.eof_met, fields.eof_met) << testing::PrintToString(line);
        }
    }
}
