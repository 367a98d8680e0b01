// The first run and the continuation of a full file, in a real terminal.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "files/account_file.h"
#include "pane.h"
#include "register/register.h"
#include "support/register_builder.h"
#include "support/test_support.h"
#include "tmux_session.h"

namespace {

constexpr const char* CLOCK = "1990-06-15 14:30:00";

// Empty lines within the text are kept, but a final newline adds none: "a\n\nb\n" gives three
// lines.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Rows count from 1. The bytes stay as captured, without the '#' substitution of pane(), and a row
// below the captured text reads as empty, so a search in it finds nothing.
std::string screen_row(TmuxSession& s, int row) {
    std::vector<std::string> rows = lines_of(tmux_capture(s));
    return row <= static_cast<int>(rows.size()) ? rows[static_cast<size_t>(row - 1)] : "";
}

void past_the_title(TmuxSession& s, const TempDir& dir) {
    ASSERT_TRUE(tmux_start(s, TALVENO_BINARY, dir.path(), CLOCK));
    ASSERT_TRUE(tmux_wait_for(s, "any other key to continue")) << tmux_capture(s);
    tmux_send_keys(s, {"Enter"});
}

// A first file with 498 transactions and its new-entry row on slot 499: checks of
// 12.34 from number 101, every third row a deposit of 100.00, every fifth marked.
std::string full_active_file() {
    // The rows are built in the shared register reg, which format_account_text turns into text at
    // the end; whatever reg held before is not kept.
    TestRegister wanted = lone_file("06/14/90", "09:00:00");
    wanted.rows = {{101, ' ', make_money('+', 1000, 0)}};
    build_register(wanted);
    ready_next_row(0, false);
    for (int a = 1; a <= 498; ++a) {
        Entry& e = reg.slots[a];
        // Of 498 rows, 166 are deposits and 332 are checks. The checks take numbers 101 to 432, so
        // the new-entry row gets 433, and the total is 1000.00 + 16600.00 - 332 * 12.34 =
        // 13503.12. The continuation test depends on these figures.
        bool check = a % 3 != 0;
        e.amount = check ? make_money('-', 12, 34) : make_money('+', 100, 0);
        e.mark = a % 5 == 0 ? 'O' : ' ';
        // The amount must be set before this call, and rows must be filled in ascending order, as
        // each builds on the one before.
        accumulate_row(TOTAL_COLUMN, a);
        // Only marked rows change the balance; an unmarked one takes over the balance of the row
        // above.
        if (e.mark == ' ') {
            e.balance = reg.slots[a - 1].balance;
        } else {
            accumulate_row(BALANCE_COLUMN, a);
        }
        // This prepares slot a + 1, whose number the next round leaves alone while it sets the
        // amount and mark. Passing check makes the number advance after a check but not after a
        // deposit.
        ready_next_row(a, check);
        // The opening row counts too, so the last round gives 499 and leaves slot 499 as the
        // waiting row. One more entry makes 500, and the file is full.
        reg.entry_count = static_cast<uint16_t>(a + 1);
    }
    return format_account_text();
}

}  // namespace

TEST(SeriesInTerminal, FirstRunCreatesTheAccount) {
    TempDir dir;
    TmuxSession s;
    past_the_title(s, dir);
    ASSERT_TRUE(tmux_wait_for(s, "Please enter the starting check number:")) << tmux_capture(s);
    std::string initiation = tmux_capture(s);
    EXPECT_NE(initiation.find("Marvolentique Check Balancer Initiation"), std::string::npos);
    std::string dated = screen_row(s, 7);
    size_t at = dated.find("The current time: ");
    // This has to stop the test: with npos the offset below would wrap around and cut out
    // unrelated text.
    ASSERT_NE(at, std::string::npos) << initiation;
    EXPECT_NE(dated.find("Today's Date: 06/15/90"), std::string::npos) << dated;
    // The label is 18 characters long and the time after it 8. The clock runs on from its start,
    // so the exact second is taken from the screen, and any time from 14:30 to 14:39 is accepted.
    const std::string shown_time = dated.substr(at + 18, 8);
    EXPECT_EQ(shown_time.substr(0, 4), "14:3");

    tmux_send_text(s, "101");
    tmux_send_keys(s, {"Enter"});
    answer(s, "Are You Sure (y/n)?", "y");
    ASSERT_TRUE(tmux_wait_for(s, "Please enter the initial balance.")) << tmux_capture(s);
    // No Enter follows: the sign completes the amount and brings up the question.
    tmux_send_text(s, "500+");
    answer(s, "Are You Sure (y/n)?", "y");

    // The register: the opening row and the new-entry row numbered 101, F10 off.
    ASSERT_TRUE(tmux_wait_for(s, "0101")) << tmux_capture(s);
    EXPECT_NE(screen_row(s, 2).find("OFF"), std::string::npos) << tmux_capture(s);
    EXPECT_NE(screen_row(s, 6).find("500.00+"), std::string::npos) << tmux_capture(s);

    // The new file carries the date and time that the initiation screen showed.
    std::string expected = fixture("new_account_worked_example.act");
    // The fixture holds the start time, which is swapped for the time shown; both are 8
    // characters, so nothing else shifts.
    expected.replace(expected.find("14:30:00"), 8, shown_time);
    EXPECT_EQ(read_file("checking.act"), expected);
    quit_through_menu(s, "n");
    // The account was already on disk before quitting, and declining the save must leave it
    // unchanged.
    EXPECT_EQ(read_file("checking.act"), expected);
}

TEST(SeriesInTerminal, CancelAtTheNumberLeavesThankYouAndNoFile) {
    TempDir dir;
    TmuxSession s;
    past_the_title(s, dir);
    ASSERT_TRUE(tmux_wait_for(s, "Hit <Esc> to cancel.")) << tmux_capture(s);
    tmux_send_keys(s, {"Escape"});
    int status = -1;
    ASSERT_TRUE(tmux_wait_exit(s, status)) << tmux_capture(s);
    EXPECT_EQ(status, 50);
    // The screen is read after the program has ended, so the farewell must outlast it.
    EXPECT_NE(screen_row(s, 9).find("Thank You!"), std::string::npos) << tmux_capture(s);
    EXPECT_FALSE(path_exists("checking.act"));
}

TEST(SeriesInTerminal, FullFileContinuesInANewOne) {
    TempDir dir;
    const std::string before = full_active_file();
    write_file("checking.act", before);
    TmuxSession s;
    past_the_title(s, dir);
    ASSERT_TRUE(tmux_wait_for(s, "0433")) << tmux_capture(s);

    // This fills the last free row as check 433 and brings the total to 13503.12 - 25.00 =
    // 13478.12, the figure expected in both files below.
    tmux_send_text(s, "25");
    tmux_send_keys(s, {"Enter"});
    ASSERT_TRUE(tmux_wait_for(s, "This file is full with the maximum number of records."))
        << tmux_capture(s);
    tmux_send_text(s, "x");
    tmux_send_text(s, "c");
    answer(s, "Do you wish to save this file and continue in a new file?  (y/n)", "y");

    // The new active file: the carry-over row and the new-entry row 434, F10 off.
    ASSERT_TRUE(tmux_wait_for(s, "0434")) << tmux_capture(s);
    EXPECT_NE(screen_row(s, 6).find("0433"), std::string::npos) << tmux_capture(s);
    EXPECT_NE(screen_row(s, 6).find("13478.12+"), std::string::npos) << tmux_capture(s);
    EXPECT_NE(screen_row(s, 7).find("0434"), std::string::npos) << tmux_capture(s);
    EXPECT_NE(screen_row(s, 2).find("OFF"), std::string::npos) << tmux_capture(s);
    // A third row would show a number or an amount with a 0 in it, so this proves that the new
    // file starts with two rows.
    EXPECT_EQ(screen_row(s, 8).find("0"), std::string::npos) << tmux_capture(s);
    quit_through_menu(s, "n");

    std::string closed = read_file("checking.001");
    // The header line takes 33 characters and CR LF, 35 in all, so the count and date start at
    // offset 35.
    EXPECT_EQ(closed.substr(0, 35), "2.00  checking.act  checking.act \r\n");
    EXPECT_EQ(closed.substr(35, 16), " 500   06/15/90 ");
    EXPECT_NE(closed.find("\" \"433  \"-\"25.0  \"+\"13478.12  "), std::string::npos);
    std::string active = read_file("checking.act");
    EXPECT_EQ(active.substr(0, 35), "2.00  checking.001  checking.act \r\n");
    // The carried-over row keeps number 433 and the total but has amount 0.0, so the 25.00 is not
    // subtracted twice. Its header names checking.001, which links the two files.
    EXPECT_NE(active.find("\" \"433  \"+\"0.0  \"+\"13478.12  "), std::string::npos) << active;
    // The backup must hold the file as it was before check 433 was entered.
    EXPECT_EQ(read_file("checking.old"), before);
    EXPECT_FALSE(path_exists("checking.bad"));
}
