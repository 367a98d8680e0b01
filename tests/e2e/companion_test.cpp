// A companion command, then the register: what reconcile --mark saved opens
// in the terminal with the marks shown and every total as it was.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "pane.h"
#include "series_maker.h"
#include "support/test_support.h"
#include "tmux_session.h"

namespace {

constexpr const char* CLOCK = "1990-06-15 14:30:00";

// The first rows of the register's table as the pane shows them (screen rows 6 to 8).
std::vector<std::string> table_rows(TmuxSession& s) {
    std::vector<std::string> rows = pane(s);
    return {rows.begin() + 5, rows.begin() + 8};
}

// The cells of one table row: check number, mark, amount, total, balance.
std::vector<std::string> cells(const std::string& row) {
    return {row.substr(1, 12), row.substr(14, 5), row.substr(20, 19), row.substr(40, 19),
            row.substr(60, 19)};
}

// Starts the register and waits until its table is drawn down to the
// balance of the third row; those three rows.
void open_register(TmuxSession& s, const TempDir& dir, std::vector<std::string>& rows) {
    ASSERT_TRUE(tmux_start(s, TALVENO_BINARY, dir.path(), CLOCK));
    ASSERT_TRUE(tmux_wait_for(s, "any other key to continue")) << tmux_capture(s);
    tmux_send_keys(s, {"Enter"});
    // The title box's text stands where the rows will: the rows are read
    // only once it has gone and all three show their balances.
    ASSERT_TRUE(tmux_wait_gone(s, "any other key to continue")) << tmux_capture(s);
    ASSERT_TRUE(eventually([&] {
        rows = table_rows(s);
        for (int r = 0; r < 3; ++r)
            if (cells(rows[static_cast<size_t>(r)])[4].find_first_not_of(' ') == std::string::npos)
                return false;
        return true;
    })) << tmux_capture(s);
}

TEST(CompanionInTerminal, MarkedRowsOpenInTheRegisterWithTheirTotals) {
    TempDir dir;
    // Check 101 in the closed file and 102 in the active one, both unmarked.
    write_series({0, 'O', '+', 500, 0, ""}, {{{{101, ' ', '-', 100, 0, "Rent"}}, "06/01/90"},
                                             {{{102, ' ', '-', 20, 0, "Gas"}}, "06/10/90"}});
    std::vector<std::string> before;
    {
        TmuxSession s;
        open_register(s, dir, before);
        quit_through_menu(s, "n");
    }
    write_file("stmt.csv", "Date,Amount,Check\n06/02/1990,-100.00,101\n06/11/1990,-20.00,102\n");
    std::string command = std::string(TALVENO_BINARY) +
                          " reconcile --mark --ending-balance 380.00 stmt.csv >out.txt 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << read_file("out.txt");

    TmuxSession s;
    std::vector<std::string> after;
    open_register(s, dir, after);
    // Row 0 carries the closed file's balance over; row 1 is marked.
    const char* balances[] = {"         400.00+   ", "         380.00+   ", "         380.00+   "};
    const char* marks[] = {"     ", "  O  ", "     "};
    for (size_t r = 0; r < 3; ++r) {
        std::vector<std::string> b = cells(before[r]), a = cells(after[r]);
        EXPECT_EQ(a[0], b[0]) << "check number, row " << r;
        EXPECT_EQ(a[2], b[2]) << "amount, row " << r;
        EXPECT_EQ(a[3], b[3]) << "total, row " << r;
        EXPECT_EQ(a[1], marks[r]) << after[r];
        EXPECT_EQ(a[4], balances[r]) << after[r];
    }
    EXPECT_EQ(cells(before[1])[4], "         500.00+   ") << before[1];

    // The closed file: its check marked, the total as before.
    tmux_send_keys(s, {"Escape"});
    answer(s, "(3) File", "3");
    answer(s, "(1) Previous file", "1");
    answer(s, "Are You Sure (y/n)?", "y");
    answer(s, "Do you wish to save the current version of the file? (Y/N)", "n");
    const std::vector<std::string> marked_check = {"    0101    ", "  O  ", "         100.00-   ",
                                                   "         400.00+   ", "         400.00+   "};
    std::vector<std::string> closed;
    EXPECT_TRUE(eventually([&] {
        closed = table_rows(s);
        return cells(closed[1]) == marked_check;
    })) << tmux_capture(s);
    EXPECT_EQ(cells(closed[0])[4], "         500.00+   ") << closed[0];
    quit_through_menu(s, "n", "Do you wish to update the current and subsequent files? (Y/N)");
}

}  // namespace
