// Moving, inserting, deleting, renumbering and commenting in a real
// terminal, with the keys as the terminal sends them, then saving and
// checking the file on disk.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "pane.h"
#include "support/test_support.h"
#include "tmux_session.h"

namespace {

// Keys are sent one command at a time, each followed by a wait for the
// cursor (cursor_at): keys typed ahead of a movement command are dropped.
constexpr int AMOUNT_COL = 32;  // where a highlighted row leaves the cursor

TEST(NavigationE2E, MovesInsertsDeletesRenumbersAndCommentsThenSaves) {
    TempDir dir;
    // Opening row, checks 0101 and 0102, a marked deposit, check 0103, and
    // the new-entry row waiting with 0104.
    write_file("checking.act",
               crlf("2.00  checking.act  checking.act \n"
                    "   5   06/01/90   10:00:00\n"
                    "\" \"0  \"+\"1000.0  \"+\"1000.0  \"+\"0.0  \"                   \" \n"
                    "\" \"101  \"-\"10.0  \"+\"990.0  \"+\"0.0  \"                   \" \n"
                    "\" \"102  \"-\"20.0  \"+\"970.0  \"+\"0.0  \"                   \" \n"
                    "\"X\"0  \"+\"100.0  \"+\"1070.0  \"+\"100.0  \"Pay                \" \n"
                    "\" \"103  \"-\"30.0  \"+\"1040.0  \"+\"100.0  \"                   \" \n"
                    "\" \"104  \"+\"0.0  \"+\"1040.0  \"+\"100.0  \"                   \" \n"));

    TmuxSession s;
    ASSERT_TRUE(tmux_start(s, TALVENO_BINARY, dir.path(), "1990-06-15 14:30:00"));
    ASSERT_TRUE(tmux_wait_for(s, "any other key to continue"));
    tmux_send_keys(s, {"Enter"});

    // The new-entry row (slot 5) is highlighted on line 11; F10 is off there.
    ASSERT_TRUE(shows(s, 11, 6, "0104"));
    ASSERT_TRUE(cursor_at(s, 11, AMOUNT_COL));
    ASSERT_TRUE(shows(s, 2, 75, " OFF"));

    // Leaving the new-entry row turns confirmation on; F10 switches it.
    tmux_send_keys(s, {"Up"});
    ASSERT_TRUE(cursor_at(s, 10, AMOUNT_COL));
    ASSERT_TRUE(shows(s, 2, 75, "  ON"));
    tmux_send_keys(s, {"F10"});
    ASSERT_TRUE(shows(s, 2, 75, " OFF"));
    tmux_send_keys(s, {"F10"});
    ASSERT_TRUE(shows(s, 2, 75, "  ON"));

    // Delete check 0102: the checks after it move down by one.
    tmux_send_keys(s, {"Up"});
    ASSERT_TRUE(cursor_at(s, 9, AMOUNT_COL));
    tmux_send_keys(s, {"Up"});
    ASSERT_TRUE(cursor_at(s, 8, AMOUNT_COL));
    tmux_send_keys(s, {"DC"});
    ASSERT_TRUE(tmux_wait_for(s, "Are You Sure (y/n)?"));
    tmux_send_keys(s, {"y"});
    ASSERT_TRUE(shows(s, 9, 6, "0102"));
    ASSERT_TRUE(shows(s, 10, 6, "0103"));
    ASSERT_TRUE(shows(s, 8, 6, "    "));
    ASSERT_TRUE(shows(s, 9, 46, "   1060.00+"));
    ASSERT_TRUE(cursor_at(s, 8, AMOUNT_COL));

    // A comment on the check now numbered 0102, with Alt-D for the date.
    tmux_send_keys(s, {"Down"});
    ASSERT_TRUE(cursor_at(s, 9, AMOUNT_COL));
    tmux_send_keys(s, {"Right"});
    ASSERT_TRUE(tmux_wait_for(s, "Press Alt-D to enter today's date."));
    ASSERT_TRUE(shows(s, 25, 24, "Press Alt-D to enter today's date."));
    tmux_send_text(s, "Rent");
    tmux_send_keys(s, {"M-d"});
    ASSERT_TRUE(shows(s, 9, 61, "Rent06/15          "));
    tmux_send_keys(s, {"Enter"});
    ASSERT_TRUE(tmux_wait_gone(s, "Press Alt-D"));
    ASSERT_TRUE(cursor_at(s, 9, AMOUNT_COL));

    // F9 shows the comments, F9 again the balances.
    tmux_send_keys(s, {"F9"});
    ASSERT_TRUE(shows(s, 2, 62, "COM"));
    ASSERT_TRUE(shows(s, 8, 61, "Pay                "));
    ASSERT_TRUE(shows(s, 9, 61, "Rent06/15          "));
    tmux_send_keys(s, {"F9"});
    ASSERT_TRUE(shows(s, 2, 62, "BAL"));
    ASSERT_TRUE(shows(s, 9, 61, "         100.00+   "));

    // Left: a new number, and the pending number after it follows.
    tmux_send_keys(s, {"Left"});
    ASSERT_TRUE(tmux_wait_for(s, "Hit <Esc> to cancel."));
    ASSERT_TRUE(shows(s, 25, 31, "Hit <Esc> to cancel."));
    tmux_send_text(s, "300");
    tmux_send_keys(s, {"Enter"});
    ASSERT_TRUE(tmux_wait_for(s, "Are You Sure (y/n)?"));
    tmux_send_keys(s, {"y"});
    ASSERT_TRUE(shows(s, 9, 6, "0300"));
    ASSERT_TRUE(shows(s, 10, 6, "0301"));
    ASSERT_TRUE(cursor_at(s, 9, AMOUNT_COL));

    // Ins opens an empty row above the highlighted one.
    tmux_send_keys(s, {"IC"});
    ASSERT_TRUE(tmux_wait_for(s, "Are You Sure (y/n)?"));
    tmux_send_keys(s, {"y"});
    ASSERT_TRUE(shows(s, 10, 6, "0300"));
    ASSERT_TRUE(shows(s, 11, 6, "0301"));
    ASSERT_TRUE(shows(s, 9, 6, "    "));
    ASSERT_TRUE(cursor_at(s, 9, AMOUNT_COL));

    // The page keys on a one-page file: Home, End, PgUp as Home, PgDn to
    // the last row.
    tmux_send_keys(s, {"End"});
    ASSERT_TRUE(cursor_at(s, 11, AMOUNT_COL));
    tmux_send_keys(s, {"Home"});
    ASSERT_TRUE(cursor_at(s, 6, AMOUNT_COL));
    tmux_send_keys(s, {"End"});
    ASSERT_TRUE(cursor_at(s, 11, AMOUNT_COL));
    tmux_send_keys(s, {"PPage"});
    ASSERT_TRUE(cursor_at(s, 6, AMOUNT_COL));
    tmux_send_keys(s, {"NPage"});
    ASSERT_TRUE(cursor_at(s, 11, AMOUNT_COL));

    // Save through the Escape menu: File, Save, yes.
    tmux_send_keys(s, {"Escape"});
    ASSERT_TRUE(tmux_wait_for(s, "(1) Change Number"));
    tmux_send_keys(s, {"3"});
    ASSERT_TRUE(tmux_wait_for(s, "(3) Save"));
    tmux_send_keys(s, {"3"});
    ASSERT_TRUE(tmux_wait_for(s, "Are You Sure (y/n)?"));
    tmux_send_keys(s, {"y"});
    ASSERT_TRUE(shows(s, 2, 9, "06/15/90 14:30"));
    ASSERT_TRUE(shows(s, 8, 17, "O"));

    EXPECT_EQ(read_file("checking.act"),
              crlf("2.00  checking.act  checking.act \n"
                   "   5   06/15/90   14:30:00\n"
                   "\" \"0  \"+\"1000.0  \"+\"1000.0  \"+\"0.0  \"                   \" \n"
                   "\" \"101  \"-\"10.0  \"+\"990.0  \"+\"0.0  \"                   \" \n"
                   "\"O\"0  \"+\"100.0  \"+\"1090.0  \"+\"100.0  \"Pay                \" \n"
                   "\" \"0  \"+\"0.0  \"+\"1090.0  \"+\"100.0  \"                   \" \n"
                   "\" \"300  \"-\"30.0  \"+\"1060.0  \"+\"100.0  \"Rent06/15          \" \n"
                   "\" \"301  \"+\"0.0  \"+\"1060.0  \"+\"100.0  \"                   \" \n"));

    // Quit without saving again; the file stays as saved.
    ASSERT_NO_FATAL_FAILURE(quit_through_menu(s, "n"));
}

// An active file of 40 checks of 1.00 (0101..0140) and the new-entry row
// with 0141: entry_count 41, more rows than one page.
std::string long_file() {
    std::string text = "2.00  checking.act  checking.act \n   41   06/01/90   10:00:00\n";
    text += "\" \"0  \"+\"1000.0  \"+\"1000.0  \"+\"0.0  \"                   \" \n";
    for (int i = 1; i <= 41; ++i) {
        const char* amount = i <= 40 ? "\"-\"1.0" : "\"+\"0.0";
        int total = 1000 - (i <= 40 ? i : 40);
        text += "\" \"" + std::to_string(100 + i) + "  " + amount + "  \"+\"" +
                std::to_string(total) + ".0  \"+\"0.0  \"                   \" \n";
    }
    return crlf(text);
}

// The check-number cell of a slot of that file.
std::string number_text(int slot) {
    if (slot == 0) return "    ";
    char cell[16];
    std::snprintf(cell, sizeof cell, "%.4d", 100 + slot);
    return cell;
}

TEST(NavigationE2E, PagesAndScrollsThroughALongFile) {
    TempDir dir;
    write_file("checking.act", long_file());
    TmuxSession s;
    ASSERT_TRUE(tmux_start(s, TALVENO_BINARY, dir.path()));
    ASSERT_TRUE(tmux_wait_for(s, "any other key to continue"));
    tmux_send_keys(s, {"Enter"});

    // The new-entry row (slot 41) on the last register line, top slot 24.
    ASSERT_TRUE(shows(s, 6, 6, number_text(24)));
    ASSERT_TRUE(cursor_at(s, 23, AMOUNT_COL));

    struct Step {
        const char* key;
        int top;   // slot expected on line 6
        int line;  // line of the highlight
    };
    const Step steps[] = {
        {"PPage", 6, 23},                     // a page up keeps the screen row
        {"PPage", 0, 6},                      // within the first page: as Home
        {"NPage", 18, 6},  {"NPage", 36, 6},  // a short last page
        {"NPage", 36, 11},                    // on the last page only the highlight moves
        {"Home", 0, 6},    {"End", 24, 23},
    };
    for (const Step& step : steps) {
        tmux_send_keys(s, {step.key});
        ASSERT_TRUE(shows(s, 6, 6, number_text(step.top))) << step.key;
        ASSERT_TRUE(cursor_at(s, step.line, AMOUNT_COL)) << step.key;
    }
    ASSERT_TRUE(shows(s, 12, 6, "0130"));

    // Up to the top line, then one more scrolls the rows down by one.
    for (int line = 22; line >= 6; --line) {
        tmux_send_keys(s, {"Up"});
        ASSERT_TRUE(cursor_at(s, line, AMOUNT_COL));
    }
    tmux_send_keys(s, {"Up"});
    ASSERT_TRUE(shows(s, 6, 6, "0123"));
    ASSERT_TRUE(shows(s, 23, 6, "0140"));
    ASSERT_TRUE(cursor_at(s, 6, AMOUNT_COL));

    // Down to the bottom line, then one more scrolls them up again.
    for (int line = 7; line <= 23; ++line) {
        tmux_send_keys(s, {"Down"});
        ASSERT_TRUE(cursor_at(s, line, AMOUNT_COL));
    }
    tmux_send_keys(s, {"Down"});
    ASSERT_TRUE(shows(s, 23, 6, "0141"));
    ASSERT_TRUE(shows(s, 6, 6, "0124"));
    ASSERT_TRUE(cursor_at(s, 23, AMOUNT_COL));
    // On the last row Down does nothing more: once the program has read it
    // and waits for the next key, the page is as it was.
    ASSERT_TRUE(press(s, "Down"));
    EXPECT_EQ(at(s, 6, 6, 4), "0124");
    EXPECT_EQ(at(s, 23, 6, 4), "0141");
    EXPECT_TRUE(cursor_at(s, 23, AMOUNT_COL));
}

}  // namespace
