// The register screen on the headless grid: frame, header, status, rows.
#include "screen/screen.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "console/console.h"
#include "console/headless.h"
#include "register/register.h"
#include "support/register_builder.h"

namespace {

// Attribute bytes hold the foreground in the low four bits and the background above it, so 0x70 is
// 0x07 with the two swapped: black on light grey.
constexpr uint8_t NORMAL = 0x07;
constexpr uint8_t HIGHLIGHT = 0x70;

// Columns count from 1 and both ends are included, as on the screen. cells(4, 28, 38) therefore
// starts at index 27 and takes 11 characters.
std::string cells(int row, int from, int to) {
    return headless_row(row).substr(static_cast<size_t>(from - 1),
                                    static_cast<size_t>(to - from + 1));
}

class ScreenTest : public ::testing::Test {
  protected:
    // Also called by hand in the short-file test, where each pass needs a fresh grid and register.
    void SetUp() override {
        console_start_headless();
        build_register(lone_file());
    }
    // Slots 0..n-1 of the active file, unmarked checks of 1.25 after an
    // opening 1000.00; slot n the new-entry row.
    void fill(int n) {
        TestRegister wanted = lone_file();
        wanted.rows.push_back({0, ' ', make_money('+', 1000, 0)});
        // With n = 3, slots 1 and 2 carry -1.25 and slot 3 carries +0.00, numbered 101 to 103.
        // Later tests rely on the running totals this gives: 998.75 after slot 1 and 997.50 after
        // slot 2.
        for (int i = 1; i <= n; ++i)
            wanted.rows.push_back({static_cast<uint16_t>(100 + i), ' ',
                                   i == n ? make_money('+', 0, 0) : make_money('-', 1, 25),
                                   "row " + std::to_string(i)});
        build_register(wanted);
    }
};

}  // namespace

TEST_F(ScreenTest, FrameRowsAreTheBoxBytesAndRow25StaysBlank) {
    draw_screen_frame();
    EXPECT_EQ(cell_char(1, 1), 0xC9);
    EXPECT_EQ(cell_char(1, 80), 0xBB);
    EXPECT_EQ(cell_char(1, 24), 0xCB);
    EXPECT_EQ(cell_char(1, 52), 0xCB);
    EXPECT_EQ(cell_char(1, 2), 0xCD);
    // Each line is 80 cells and a line feed, hence 81 * 6. The ASCII form shows corners and tees
    // alike as '+', so this picture settles the positions and the byte checks around it settle
    // which box character is there.
    EXPECT_EQ(headless_screen_ascii().substr(0, 81 * 6),
              "+======================+===========================+===========================+\n"
              "| Last:   /  /     :   | TALVENO: Press ? for help | F9 show      F10 edit     |\n"
              "+============+=====+===+===============+===========+=======+===================+\n"
              "| Check Num. | Bal | Amt: $        .   | Tot: $        .   | Bal: $        .   |\n"
              "+============+=====+===================+===================+===================+\n"
              "|            |     |                   |                   |                   |\n");
    // Which tee is which: down at 14, 20, 40, 60 on row 3, up at 24 and 52.
    for (int col : {14, 20, 40, 60}) EXPECT_EQ(cell_char(3, col), 0xCB) << col;
    for (int col : {24, 52}) EXPECT_EQ(cell_char(3, col), 0xCA) << col;
    EXPECT_EQ(cell_char(3, 1), 0xCC);
    EXPECT_EQ(cell_char(3, 80), 0xB9);
    // Row 5 closes the double separators of row 4 from below with upward tees. From row 6 the same
    // four columns go on as single lines, 0xB3, between double outer edges, 0xBA.
    for (int col : {14, 20, 40, 60}) EXPECT_EQ(cell_char(5, col), 0xCA) << col;
    for (int line = 6; line <= 23; ++line) {
        EXPECT_EQ(cell_char(line, 1), 0xBA);
        EXPECT_EQ(cell_char(line, 80), 0xBA);
        for (int col : {14, 20, 40, 60}) EXPECT_EQ(cell_char(line, col), 0xB3);
    }
    std::string bottom = headless_row(24);
    EXPECT_EQ(cell_char(24, 1), 0xC8);
    EXPECT_EQ(cell_char(24, 80), 0xBC);
    EXPECT_EQ(bottom.substr(1, 78), std::string(78, '\xCD'));
    EXPECT_EQ(headless_row(25), std::string(80, ' '));
}

TEST_F(ScreenTest, HeaderFiguresAndStatusFields) {
    fill(3);
    // The header reads two slots: the amount comes from slot 2, the row before the new-entry row,
    // while total and balance come from slot 3. Three different figures show that none is taken
    // from the wrong place.
    reg.slots[2].amount = make_money('-', 1234, 5);
    // The sign is stored apart from the digits, so a minus zero exists and must be shown as 0.00-.
    reg.slots[3].total = make_money('-', 0, 0);
    reg.slots[3].balance = make_money('+', 77, 70);
    std::strcpy(reg.last_date, "6/1/90");
    std::strcpy(reg.last_time, "09:05:07");
    confirm_entry = 1;
    show_mode = 0;
    draw_screen_frame();
    // Parked far from rows 2 and 4, so that the last two checks can tell whether the header and
    // status drawing put the cursor back.
    set_text_position(12, 40);
    draw_header_values();
    draw_status();
    EXPECT_EQ(cells(4, 28, 38), "   1234.05-");
    EXPECT_EQ(cells(4, 48, 58), "      0.00-");
    EXPECT_EQ(cells(4, 68, 78), "     77.70+");
    EXPECT_EQ(cells(4, 22, 27), "Amt: $");
    // The date is right-aligned in eight cells, then comes a blank and the first five characters
    // of the time; the seconds are dropped.
    EXPECT_EQ(cells(2, 9, 22), "  6/1/90 09:05");
    EXPECT_EQ(cells(2, 62, 64), "COM");
    EXPECT_EQ(cells(2, 75, 78), "  ON");
    confirm_entry = 0;
    show_mode = 1;
    draw_status();
    EXPECT_EQ(cells(2, 62, 64), "BAL");
    EXPECT_EQ(cells(2, 75, 78), " OFF");
    EXPECT_EQ(get_text_position().row, 12);
    EXPECT_EQ(get_text_position().col, 40);
}

// Wide figures in row 4 never reach the frame line after them, and a
// figure that shrinks leaves nothing of the wider one behind.
TEST_F(ScreenTest, WideHeaderFiguresStayInsideTheirFrame) {
    // The order of the cases matters, because the frame is drawn only once. Eight digits still fit
    // after the '$' in column 47, nine overwrite it and ten fill all 14 cells. The closing 7 then
    // proves that the '$' and the blanks come back.
    struct Case {
        uint32_t dollars;
        const char* cells;  // from the blank before the '$' to the frame line
    } cases[] = {
        {5, " $      5.00+ "},         {12345678, " $12345678.00+"},
        {123456789, " 123456789.00+"}, {4294967295u, "4294967295.00+"},
        {7, " $      7.00+ "},
    };
    fill(1);
    draw_screen_frame();
    for (const Case& c : cases) {
        reg.slots[1].total = make_money('+', c.dollars, 0);
        draw_header_values();
        std::string got = cells(4, 46, 59);
        EXPECT_EQ(got, c.cells) << c.dollars;
        EXPECT_EQ(cell_char(4, 60), 0xBA) << c.dollars;
        EXPECT_EQ(cells(4, 42, 45), "Tot:");
    }
}

// A fault found by an acceptance run and since fixed: a figure from a damaged
// file (cents far above 99) made the header text wider than its cells, and
// the padding computed from it aborted the program with std::length_error.
TEST_F(ScreenTest, RegressHeaderFigureWiderThanItsCellsIsCutToThem) {
    fill(1);
    draw_screen_frame();
    // Written out this is 4294967295.65535+, 17 characters for 14 cells. The cut takes the three
    // leading ones, so the point, the cents and the sign stay and the figure starts at 4967295.
    reg.slots[1].total = Money{'+', 4294967295u, 65535};
    draw_header_values();
    EXPECT_EQ(cells(4, 46, 59), "4967295.65535+");
    EXPECT_EQ(cells(4, 42, 45), "Tot:");
    EXPECT_EQ(cell_char(4, 60), 0xBA);
}

TEST_F(ScreenTest, RowTemplateInBothModes) {
    fill(2);
    Entry& e = reg.slots[1];
    e.number = 7;
    e.mark = 'X';
    e.amount = make_money('-', 25, 5);
    e.total = make_money('+', 974, 95);
    e.balance = make_money('-', 1234, 5);
    std::strcpy(e.comment, "a comment longer th!");  // 20 characters
    draw_screen_frame();
    draw_row(1, 0);
    const std::string bar = "\xB3";
    EXPECT_EQ(cells(6, 2, 79), "    0007    " + bar + "  X  " + bar + std::string(10, ' ') +
                                   "25.05-   " + bar + std::string(9, ' ') + "974.95+   " + bar +
                                   std::string(8, ' ') + "1234.05-   ");
    // Mode 0 puts the comment in the last column in place of the balance, so the same call on the
    // same slot now has to replace the figure there.
    show_mode = 0;
    draw_row(1, 0);
    // Columns 61 to 79 are 19 cells, so the twentieth character, the '!', is cut and never reaches
    // the frame in column 80.
    EXPECT_EQ(cells(6, 61, 79), "a comment longer th");
    reg.slots[2].comment[0] = '\0';
    draw_row(2, 1);
    // An empty comment still has to fill its 19 cells with blanks.
    EXPECT_EQ(cells(7, 61, 79), std::string(19, ' '));
    EXPECT_EQ(cells(7, 6, 9), "0102");
    EXPECT_EQ(cells(7, 21, 39), std::string(11, ' ') + "0.00+   ");
}

TEST_F(ScreenTest, WideFiguresInRowsKeepThePointAndTheFrame) {
    fill(2);
    reg.slots[1].amount = make_money('-', 123456789, 1);
    reg.slots[1].total = make_money('+', 4294967295u, 99);
    reg.slots[1].balance = make_money('+', 4294967295u, 99);
    draw_screen_frame();
    draw_row(1, 0);
    // The sign stays in column 36 whatever the width, and a longer figure grows to the left. Ten
    // digits, the point, the cents and the sign take 14 of the 19 cells, which leaves two blanks
    // before them and three after.
    EXPECT_EQ(cells(6, 21, 39), "   123456789.01-   ");
    EXPECT_EQ(cells(6, 41, 59), "  4294967295.99+   ");
    EXPECT_EQ(cells(6, 61, 79), "  4294967295.99+   ");
    // The refresh writes the same cells, and a smaller figure clears them.
    reg.slots[2].total = make_money('+', 4294967295u, 99);
    redraw_totals_below(1, 0);
    EXPECT_EQ(cells(7, 41, 59), "  4294967295.99+   ");
    reg.slots[2].total = make_money('+', 3, 0);
    redraw_totals_below(1, 0);
    EXPECT_EQ(cells(7, 41, 59), std::string(11, ' ') + "3.00+   ");
    for (int line : {6, 7})
        for (int col : {20, 40, 60}) EXPECT_EQ(cell_char(line, col), 0xB3);
}

TEST_F(ScreenTest, HighlightColoursTheWholeRowAndLeavesTheCursorOnTheAmount) {
    fill(3);
    draw_screen_frame();
    draw_page(0);
    highlight_row(2, 2);
    for (int col = 2; col <= 79; ++col) {
        EXPECT_EQ(cell_attr(8, col), HIGHLIGHT) << col;
        EXPECT_EQ(cell_attr(7, col), NORMAL) << col;
    }
    EXPECT_EQ(cell_attr(8, 1), NORMAL);
    EXPECT_EQ(cell_attr(8, 80), NORMAL);
    EXPECT_EQ(get_text_position().row, 8);
    // Column 32 holds the last digit before the point: the sign is in 36, the two cents in 34 and
    // 35 and the point in 33.
    EXPECT_EQ(get_text_position().col, 32);
    // The colours are normal again for whoever writes next.
    write_text("z");
    // The z went where highlight_row left the cursor, so this one cell inside the lit row has lost
    // the highlight.
    EXPECT_EQ(cell_attr(8, 32), NORMAL);
    unhighlight_row(2, 2);
    for (int col = 2; col <= 79; ++col) EXPECT_EQ(cell_attr(8, col), NORMAL) << col;
}

TEST_F(ScreenTest, MarkLandsInColumn17FromEachCursorColumn) {
    fill(1);
    draw_screen_frame();
    struct Case {
        int col, offset;
        char mark;
    } cases[] = {{32, 7, 'X'}, {34, 9, 'O'}, {35, 10, ' '}};
    // Each offset is the cursor column less 25, for example 34 - 25 = 9, and the two must stay in
    // step. The cases share row 9, so the final blank mark also has to wipe the 'O' before it.
    for (const Case& c : cases) {
        set_text_position(9, c.col);
        write_mark_highlighted(c.mark, c.offset);
        // Index 16 in the row string is column 17 on the screen.
        EXPECT_EQ(headless_row(9)[16], c.mark) << c.col;
        EXPECT_EQ(cell_attr(9, 17), HIGHLIGHT);
        EXPECT_EQ(get_text_position().col, c.col);
        EXPECT_EQ(get_text_position().row, 9);
    }
}

TEST_F(ScreenTest, ShortFileShowsEmptyRowsAndRefreshesStopAtTheLastRow) {
    for (int active : {1, 0}) {
        SetUp();
        fill(3);
        is_active_file = static_cast<uint8_t>(active);
        // Asked only after is_active_file is set, so that the bounds below belong to the kind of
        // file this pass draws.
        int last = last_row();
        draw_screen_frame();
        // Something stale on every line, to see what is written.
        for (int line = 6; line <= 23; ++line) {
            // The 78 marks cover columns 2 to 79, inner separators included, so draw_page has to
            // write those again as well as the fields.
            set_text_position(line, 2);
            write_text(std::string(78, '#').c_str());
        }
        draw_page(0);
        // Row 23 shows slot 17, far past the end of this file. Once it is known to hold no '#', it
        // serves as the pattern for every other empty line.
        std::string empty = headless_row(23).substr(1, 78);
        EXPECT_EQ(empty.find('#'), std::string::npos);
        for (int s = last + 1; s < 18; ++s)
            EXPECT_EQ(headless_row(s + 6).substr(1, 78), empty) << s;
        // Stale cells below the file must survive every refresh.
        set_text_position(6 + last + 1, 2);
        write_text(std::string(78, '#').c_str());
        // Each refresh starts at the top slot and runs down the list. One that went a single row
        // too far would write into the line of '#' just below the file.
        redraw_totals_below(0, 0);
        redraw_balances_below(0, 0);
        redraw_numbers_below(0, 0);
        redraw_balance_column(0);
        show_saved_marks(0, 0);
        EXPECT_EQ(headless_row(6 + last + 1).substr(1, 78), std::string(78, '#')) << active;
        // The line above the '#' still shows a figure, which confirms that the stale line was
        // placed directly under the last entry.
        EXPECT_NE(headless_row(6 + last).find("0.00+"), std::string::npos) << active;
    }
}

TEST_F(ScreenTest, ScrollOpensABlackLineAndKeepsTheFrame) {
    fill(20);
    draw_screen_frame();
    draw_page(0);
    scroll_rows_up();
    EXPECT_EQ(cells(6, 6, 9), "0101");  // slot 1 moved up to the first line
    // The opened line has attribute 0x00, black on black, so anything that keeps those colours
    // stays invisible until the row is drawn with its own.
    for (int col = 2; col <= 79; ++col) {
        EXPECT_EQ(cell_char(23, col), ' ');
        EXPECT_EQ(cell_attr(23, col), 0x00) << col;
    }
    EXPECT_EQ(cell_char(23, 1), 0xBA);
    EXPECT_EQ(cell_char(23, 80), 0xBA);
    scroll_rows_down();
    scroll_rows_down();
    // Slot 1 was on row 6 after the scroll up, and two scrolls down bring it to row 8. Slot 0 had
    // left the screen and does not return by scrolling; rows 6 and 7 are open lines.
    EXPECT_EQ(cells(8, 6, 9), "0101");
    EXPECT_EQ(cell_attr(6, 40), 0x00);
    EXPECT_EQ(headless_row(24), std::string(1, '\xC8') + std::string(78, '\xCD') + "\xBC");
}

TEST_F(ScreenTest, ColumnRefreshesKeepTheHighlightAndTheCursor) {
    fill(4);
    reg.slots[1].mark = 'X';
    reg.slots[3].mark = 'O';
    draw_screen_frame();
    draw_page(0);
    highlight_row(1, 1);
    show_mode = 0;
    // The argument is the slot on the top line. Row 7 is lit at this point, so new text must go in
    // without resetting its colour.
    redraw_comment_column(0);
    EXPECT_EQ(cells(7, 61, 79), "row 1              ");
    EXPECT_EQ(cell_attr(7, 61), HIGHLIGHT);
    EXPECT_EQ(cells(8, 61, 79), "row 2              ");
    redraw_balances_below(0, 0);  // nothing in COM mode
    EXPECT_EQ(cells(8, 61, 79), "row 2              ");
    show_mode = 1;
    redraw_balance_column(0);
    EXPECT_EQ(cells(7, 61, 79), std::string(11, ' ') + "0.00+   ");
    EXPECT_EQ(cell_attr(7, 70), HIGHLIGHT);
    EXPECT_EQ(cell_attr(8, 70), NORMAL);
    // Slot 1 was marked 'X' but has to read 'O' after this call, like slot 3, while the blank mark
    // of slot 2 stays blank.
    show_saved_marks(0, 1);
    EXPECT_EQ(headless_row(7)[16], 'O');
    EXPECT_EQ(cell_attr(7, 17), HIGHLIGHT);
    EXPECT_EQ(headless_row(9)[16], 'O');
    EXPECT_EQ(cell_attr(9, 17), NORMAL);
    EXPECT_EQ(headless_row(8)[16], ' ');
    // Still where highlight_row left it, after all the column refreshes in between.
    EXPECT_EQ(get_text_position().row, 7);
    EXPECT_EQ(get_text_position().col, 32);
    // A number of 0 is shown as four blanks, not as 0000.
    reg.slots[3].number = 0;
    reg.slots[4].number = 9999;
    redraw_numbers_below(1, 1);
    EXPECT_EQ(cells(9, 6, 9), "    ");
    EXPECT_EQ(cells(10, 6, 9), "9999");
}

// Bytes of a damaged file that the console would act on (line end,
// backspace, NUL) are shown as '?' in their cell; the row, its neighbours
// and the frame stay in place, in both views and after every refresh.
TEST_F(ScreenTest, ControlBytesFromAFileStayInTheirCells) {
    fill(3);
    Entry& e = reg.slots[1];
    e.mark = '\n';
    e.amount.sign = '\b';
    e.total.sign = '\n';
    // Passed on raw in a C string, a NUL would end the text at this point.
    e.balance.sign = '\0';
    std::strcpy(e.comment, "ab\ncd\bef");
    reg.slots[2].total.sign = '\b';
    reg.slots[2].balance.sign = '\n';
    // Raw backspaces at the start of the column would move the cursor left from column 61, over
    // the separator and into the total.
    std::strcpy(reg.slots[2].comment, "\b\b\b\n");
    std::strcpy(reg.last_date, "06/1\b/90");
    std::strcpy(reg.last_time, "1\n:30:00");
    draw_screen_frame();
    // Checks the separators on all 18 lines and the bottom edge, since one stray line end or
    // backspace shifts whatever is written after it.
    auto frame_intact = [&](const char* when) {
        for (int line = 6; line <= 23; ++line)
            for (int col : {1, 14, 20, 40, 60, 80})
                EXPECT_EQ(cell_char(line, col), col == 1 || col == 80 ? 0xBA : 0xB3)
                    << when << " line " << line << " col " << col;
        EXPECT_EQ(headless_row(24), std::string(1, '\xC8') + std::string(78, '\xCD') + "\xBC")
            << when;
        EXPECT_EQ(cells(9, 6, 9), "0103") << when;  // the row after them is untouched
    };
    for (int mode : {1, 0}) {
        show_mode = static_cast<uint8_t>(mode);
        draw_page(0);
        highlight_row(1, 1);
        frame_intact(mode ? "BAL page" : "COM page");
        EXPECT_EQ(cells(7, 17, 17), "?");
        EXPECT_EQ(cells(7, 26, 36), "      1.25?");
        EXPECT_EQ(cells(7, 46, 56), "    998.75?");
        // Eight characters of comment, two of them replaced, are padded with 11 blanks to 19
        // cells, so a replaced byte still counts as one cell.
        EXPECT_EQ(cells(7, 61, 79), mode ? "           0.00?   " : "ab?cd?ef           ");
    }
    show_mode = 1;
    draw_page(0);
    redraw_totals_below(0, 0);
    redraw_balances_below(0, 0);
    redraw_balance_column(0);
    frame_intact("BAL refreshes");
    EXPECT_EQ(cells(8, 46, 56), "    997.50?");
    EXPECT_EQ(cells(8, 66, 76), "      0.00?");
    show_mode = 0;
    redraw_comment_column(0);
    frame_intact("COM refresh");
    EXPECT_EQ(cells(8, 61, 79), "????               ");
    draw_status();
    EXPECT_EQ(cells(2, 9, 22), "06/1?/90 1?:30");
    // The frame line to the right of the time is intact, so the replaced bytes did not shift the
    // header.
    EXPECT_EQ(cells(2, 24, 24), "\xBA");
}
