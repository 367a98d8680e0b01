// The grid rules of the console: window, cursor, wrapping, scrolling, colours.
#include "console/console.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "console/headless.h"
#include "support/test_support.h"

namespace {

// Drives the console through its headless form and compares the resulting grid, colours, cursor
// and key queue with values worked out by hand. The console is one global state, so the fixture
// starts it afresh before a test, and tables whose cases would disturb one another start it again
// in their loop. Screen rows and columns count from 1; positions set and read through the console
// count from the window's corner, while the grid is read back in screen coordinates. Tests of code
// that ends the process run it in a child and judge it by status, standard error and a dump of the
// screen.
class ConsoleTest : public ::testing::Test {
  protected:
    void SetUp() override { console_start_headless(); }
};

// col counts from 1 as on the screen, hence the - 1. The result is shorter than len when the row
// ends first.
std::string row_at(int row, int col, int len) {
    return headless_row(row).substr(static_cast<size_t>(col - 1), static_cast<size_t>(len));
}

// Row r is filled with the letter r places into the alphabet: row 6 holds f, row 25 holds y. The
// last row gets 79 letters because a byte in its 80th cell would scroll the screen. Needs the
// window to be the whole screen, and leaves the cursor at 25,80.
void fill_screen_with_row_letters() {
    for (int r = 1; r <= SCREEN_ROWS; ++r) {
        set_text_position(r, 1);
        write_formatted(
            "%s", std::string(r == SCREEN_ROWS ? 79 : 80, static_cast<char>('a' + r - 1)).c_str());
    }
}

struct PositionCase {
    // Window bounds in screen coordinates, with both edges inside: 6,2 to 23,79 is 18 rows of 78
    // columns.
    int top, left, bottom, right;
    int row, col;
    int want_row, want_col;      // as get_text_position reports them
    // Usually top + row - 1 and left + col - 1. Position 19,79 in the window 6,2 to 23,79 is
    // clamped to 18,78, which is screen 23,79; a byte in that last cell scrolls the window, so it
    // is found at 22,79.
    int screen_row, screen_col;  // where a written byte lands
};

TEST_F(ConsoleTest, PositionIsRelativeToTheWindowAndClampedToIt) {
    const PositionCase cases[] = {
        {1, 1, 25, 80, 3, 4, 3, 4, 3, 4},
        {1, 1, 25, 80, 30, 90, 25, 80, 24, 80},  // the last cell scrolls
        {6, 2, 23, 79, 1, 1, 1, 1, 6, 2},
        {6, 2, 23, 79, 18, 78, 18, 78, 22, 79},
        {6, 2, 23, 79, 19, 79, 18, 78, 22, 79},
        {6, 2, 23, 79, 40, 5, 18, 5, 23, 6},
        {6, 2, 23, 79, 0, -3, 1, 1, 6, 2},
    };
    for (const auto& c : cases) {
        // Clears what the case before it wrote and its window, so a Q left over cannot satisfy
        // this case.
        console_start_headless();
        set_text_window(c.top, c.left, c.bottom, c.right);
        set_text_position(c.row, c.col);
        TextPosition p = get_text_position();
        EXPECT_EQ(p.row, c.want_row) << c.row << "," << c.col;
        EXPECT_EQ(p.col, c.want_col) << c.row << "," << c.col;
        write_text("Q");
        EXPECT_EQ(cell_char(c.screen_row, c.screen_col), 'Q') << c.row << "," << c.col;
    }
}

TEST_F(ConsoleTest, WriteTextWrapsAtTheWindowEdgeAndNewlineGoesToItsFirstColumn) {
    set_text_window(6, 2, 23, 79);
    // Window column 77 is screen column 78, leaving two cells in the row. So ab fits, cd wraps to
    // the window's second row, and ef starts the third after the line end, which leaves the cursor
    // at 3,3.
    set_text_position(1, 77);
    write_text("abcd\nef");
    EXPECT_EQ(row_at(6, 78, 3), "ab ");  // column 80 is outside the window
    EXPECT_EQ(row_at(7, 1, 4), " cd ");
    EXPECT_EQ(row_at(8, 1, 4), " ef ");
    TextPosition p = get_text_position();
    EXPECT_EQ(p.row, 3);
    EXPECT_EQ(p.col, 3);
}

TEST_F(ConsoleTest, WriteTextScrollsOnlyTheWindowAtItsBottom) {
    fill_screen_with_row_letters();
    // A window of 3 rows by 9 columns, whose last cell is screen 8,10.
    set_text_window(6, 2, 8, 10);
    set_text_color(COLOR_BLACK_PC);
    set_background_color(COLOR_LIGHT_GREY_PC);
    set_text_position(3, 8);
    write_text("XYZ");  // Z wraps past the bottom row: the window scrolls
    // The text starts at screen 8,9, so X and Y fill columns 9 and 10 and the scroll lifts them to
    // row 7. Columns 2 to 10 move up one row, while column 1 and columns 11 to 80 keep their own
    // letters.
    EXPECT_EQ(headless_row(6), "f" + std::string(9, 'g') + std::string(70, 'f'));
    EXPECT_EQ(headless_row(7), "g" + std::string(7, 'h') + "XY" + std::string(70, 'g'));
    EXPECT_EQ(row_at(8, 1, 11), "hZ        h");
    // The high half of an attribute is the background and the low half the text: black (0) on
    // light grey (7) is 0x70, and the starting colours, light grey on black, are 0x07.
    EXPECT_EQ(cell_attr(8, 2), 0x70);
    EXPECT_EQ(cell_attr(8, 3), 0x70);  // the opened line takes the current colours
    EXPECT_EQ(cell_attr(8, 11), 0x07);
    EXPECT_EQ(headless_row(5), std::string(80, 'e'));
    EXPECT_EQ(headless_row(9), std::string(80, 'i'));
    TextPosition p = get_text_position();
    EXPECT_EQ(p.row, 3);
    EXPECT_EQ(p.col, 2);

    write_text("\n");  // a line end on the bottom row scrolls too
    // The Z that stood on row 8 has moved up to row 7, and the line opened on row 8 is blank
    // between the untouched frame columns.
    EXPECT_EQ(row_at(7, 1, 4), "gZ  ");
    EXPECT_EQ(row_at(8, 1, 11), "h         h");
}

TEST_F(ConsoleTest, WriteTextUsesTheCurrentColoursAndWriteFormattedKeepsTheCells) {
    set_text_position(2, 10);
    // The setters return the colour they replace, which lets a caller put it back, as is done
    // after the write.
    int old_text = set_text_color(COLOR_BLACK_PC);
    int old_back = set_background_color(COLOR_LIGHT_GREY_PC);
    EXPECT_EQ(old_text, COLOR_LIGHT_GREY_PC);
    EXPECT_EQ(old_back, COLOR_BLACK_PC);
    write_text("abc");
    EXPECT_EQ(set_text_color(old_text), COLOR_BLACK_PC);
    EXPECT_EQ(set_background_color(old_back), COLOR_LIGHT_GREY_PC);

    set_text_position(2, 9);
    write_formatted("%s%d", "xy", 42);  // columns 9..12
    EXPECT_EQ(row_at(2, 9, 5), "xy42 ");
    // Columns 10 to 12 were written by write_text and stay 0x70 although write_formatted has put
    // new characters there. Columns 9 and 13 still have their starting colours.
    const uint8_t want[] = {0x07, 0x70, 0x70, 0x70, 0x07};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(cell_attr(2, 9 + i), want[i]) << i;
}

TEST_F(ConsoleTest, WriteFormattedWrapsAtColumn80WhateverTheWindow) {
    set_text_window(6, 2, 23, 79);
    set_text_position(1, 78);  // screen 6,79
    write_formatted("abc");
    // The b lands in column 80, outside the window, and the c in column 1 of the next row, which
    // is outside it on the other side. Wrapping here follows the screen's edge.
    EXPECT_EQ(row_at(6, 79, 2), "ab");
    EXPECT_EQ(row_at(7, 1, 2), "c ");
    TextPosition p = get_text_position();  // screen 7,2
    EXPECT_EQ(p.row, 2);
    EXPECT_EQ(p.col, 1);
}

TEST_F(ConsoleTest, TwentyFourFullRowsDoNotScrollButTheLastCellOfRow25Does) {
    fill_screen_with_row_letters();
    EXPECT_EQ(headless_row(1), std::string(80, 'a'));
    EXPECT_EQ(headless_row(25), std::string(79, 'y') + " ");
    TextPosition p = get_text_position();
    EXPECT_EQ(p.row, 25);
    EXPECT_EQ(p.col, 80);

    // Fills the cell left free by fill_screen_with_row_letters. The scroll follows at once,
    // without waiting for another byte, so the mark is found on row 24 and the cursor at 25,1.
    put_char('!');
    EXPECT_EQ(headless_row(1), std::string(80, 'b'));
    EXPECT_EQ(headless_row(24), std::string(79, 'y') + "!");
    EXPECT_EQ(headless_row(25), std::string(80, ' '));
    p = get_text_position();
    EXPECT_EQ(p.row, 25);
    EXPECT_EQ(p.col, 1);
}

TEST_F(ConsoleTest, FormattedLineEndsGoToColumnOneAndScrollFromRow25) {
    // From row 24, the first line end reaches row 25 and the second scrolls; ab then takes columns
    // 1 and 2, leaving the cursor at 25,3.
    struct Case {
        int row, col;
        const char* text;
        int want_row, want_col;
        bool scrolled;
    };
    const Case cases[] = {
        {3, 40, "\n\nab", 5, 3, false},
        {24, 10, "\n\nab", 25, 3, true},
        {25, 79, "\n", 25, 1, true},
    };
    for (const auto& c : cases) {
        console_start_headless();
        set_text_position(1, 1);
        // A mark on the first row: it disappears as soon as the screen scrolls by one line.
        write_text("top");
        set_text_position(c.row, c.col);
        write_formatted("%s", c.text);
        TextPosition p = get_text_position();
        EXPECT_EQ(p.row, c.want_row) << c.text;
        EXPECT_EQ(p.col, c.want_col) << c.text;
        EXPECT_EQ(row_at(1, 1, 3), c.scrolled ? "   " : "top") << c.row;
    }
}

TEST_F(ConsoleTest, Character8MovesLeftWithoutErasing) {
    set_text_position(4, 1);
    write_text("abc");
    set_text_position(4, 3);
    put_char(8);
    put_char(8);
    TextPosition p = get_text_position();
    EXPECT_EQ(p.col, 1);
    put_char(8);  // no further than column 1
    EXPECT_EQ(get_text_position().col, 1);
    EXPECT_EQ(row_at(4, 1, 3), "abc");
    // X replaces the a and moves the cursor to column 2. The first 8 brings it back to column 1
    // and the second has no effect, so the blank replaces the X and leaves bc alone.
    put_char('X');
    put_char(8);
    put_char(8);
    put_char(' ');  // erasing takes 8, blank, 8
    put_char(8);
    EXPECT_EQ(row_at(4, 1, 3), " bc");
    EXPECT_EQ(get_text_position().col, 1);
}

TEST_F(ConsoleTest, ClearingBlanksTheAreaInTheCurrentColoursAndHomesTheCursor) {
    fill_screen_with_row_letters();
    set_text_window(6, 2, 23, 79);
    set_background_color(COLOR_LIGHT_GREY_PC);
    clear_screen(CLEAR_WINDOW);
    EXPECT_EQ(headless_row(6), "f" + std::string(78, ' ') + "f");
    EXPECT_EQ(headless_row(23), "w" + std::string(78, ' ') + "w");
    EXPECT_EQ(headless_row(5), std::string(80, 'e'));
    EXPECT_EQ(headless_row(24), std::string(80, 'x'));
    // The text colour is still light grey (7), so on the light grey background the cleared cells
    // have 0x77.
    EXPECT_EQ(cell_attr(10, 2), 0x77);
    EXPECT_EQ(cell_attr(10, 1), 0x07);
    // Written without setting a position: it lands in the window's first cell because clearing
    // moved the cursor there.
    write_text("W");
    EXPECT_EQ(cell_char(6, 2), 'W');

    set_background_color(COLOR_BLACK_PC);
    clear_screen(CLEAR_WHOLE_SCREEN);
    for (int r = 1; r <= SCREEN_ROWS; ++r) EXPECT_EQ(headless_row(r), std::string(80, ' '));
    EXPECT_EQ(cell_attr(10, 2), 0x07);
    set_text_window(1, 1, 25, 80);
    put_char('H');
    EXPECT_EQ(cell_char(1, 1), 'H');
}

TEST_F(ConsoleTest, ScrollRectangleOpensLinesWithTheFillAttribute) {
    struct Case {
        ScrollDirection dir;
        int lines;
        // Before the scroll the four rows hold f, g, h and i. Up by 2 leaves h and i on top with
        // two opened rows below; 9 lines exceed the height of 4, so nothing of the old text is
        // left; 0 lines change nothing.
        const char* rows6to9;  // column 2 of rows 6..9 after the scroll; '.' is an opened cell
    };
    // clang-format off
    const Case cases[] = {
        {SCROLL_UP, 1, "ghi."},
        {SCROLL_DOWN, 1, ".fgh"},
        {SCROLL_UP, 2, "hi.."},
        {SCROLL_DOWN, 9, "...."},
        {SCROLL_UP, 0, "fghi"},
    };
    // clang-format on
    for (const auto& c : cases) {
        console_start_headless();
        fill_screen_with_row_letters();
        // The last argument is the fill attribute. 0 differs from the 0x07 of the letters, so an
        // opened cell can be told from one that was merely blanked.
        scroll_rectangle(c.dir, 6, 2, 9, 79, c.lines, 0);
        for (int i = 0; i < 4; ++i) {
            char want = c.rows6to9[i];
            int r = 6 + i;
            if (want == '.') {
                EXPECT_EQ(cell_char(r, 2), ' ') << c.lines << " row " << r;
                EXPECT_EQ(cell_attr(r, 2), 0x00) << c.lines << " row " << r;
            } else {
                EXPECT_EQ(cell_char(r, 2), want) << c.lines << " row " << r;
                EXPECT_EQ(cell_char(r, 79), want) << c.lines << " row " << r;
                EXPECT_EQ(cell_attr(r, 2), 0x07);
            }
            EXPECT_EQ(cell_char(r, 1), 'a' + r - 1);  // frame columns untouched
            EXPECT_EQ(cell_char(r, 80), 'a' + r - 1);
        }
        EXPECT_EQ(headless_row(5), std::string(80, 'e'));
        EXPECT_EQ(headless_row(10), std::string(80, 'j'));
    }
}

TEST_F(ConsoleTest, KeysComeInOrderWithExtendedKeysAsZeroThenScanCode) {
    headless_push_keys({'a', 0, SCAN_UP, CODE_ENTER});
    EXPECT_TRUE(key_waiting());
    EXPECT_EQ(headless_keys_left(), 4);
    EXPECT_EQ(read_key(), 'a');
    EXPECT_EQ(read_key(), 0);
    // An extended key is two codes in the queue, so after its 0 the scan code still counts as
    // waiting.
    EXPECT_TRUE(key_waiting());
    EXPECT_EQ(read_key(), SCAN_UP);
    EXPECT_EQ(read_key(), CODE_ENTER);
    EXPECT_FALSE(key_waiting());
    headless_type("\xB3z");
    // Bytes from 0x80 up come back as positive codes; a sign-extended char would be negative and
    // fail here.
    EXPECT_EQ(read_key(), 0xB3);
    EXPECT_EQ(read_key(), 'z');
}

TEST_F(ConsoleTest, APauseHidesTheKeysBehindItFromKeyWaiting) {
    headless_push_keys({'a', HEADLESS_KEY_PAUSE, 'b'});
    EXPECT_TRUE(key_waiting());
    EXPECT_EQ(read_key(), 'a');
    // The pause stands next in the queue, so key_waiting sees nothing, yet read_key passes over it
    // and returns the b.
    EXPECT_FALSE(key_waiting());
    EXPECT_EQ(read_key(), 'b');
    EXPECT_FALSE(key_waiting());
}

TEST_F(ConsoleTest, HeadlessResetBlanksTheGridAndForgetsKeys) {
    set_text_window(6, 2, 23, 79);
    set_text_color(COLOR_BLACK_PC);
    write_text("zz");
    headless_type("abc");
    headless_reset();
    EXPECT_EQ(headless_keys_left(), 0);
    EXPECT_EQ(cell_char(6, 2), ' ');
    // Neither position nor colours are set first, so the n at 1,1 in 0x07 shows that the window,
    // the cursor and the text colour went back to their starting values too.
    write_text("n");
    EXPECT_EQ(cell_char(1, 1), 'n');
    EXPECT_EQ(cell_attr(1, 1), 0x07);
}

TEST_F(ConsoleTest, AsciiScreenShowsBoxBytesReadably) {
    set_text_position(1, 1);
    write_text("\xC9\xCD\xBB\xBA\xB3\xC4\xCB\xB9\xDB\x82");
    // Corners and junctions become +, double and single lines become =, - or |, and the full block
    // becomes #. The last byte is not a box byte and passes through.
    EXPECT_EQ(headless_screen_ascii().substr(0, 10), "+=+||-++#\x82");
    // 25 rows of 80 cells with a line end between rows but none after the last: 2024 bytes.
    EXPECT_EQ(headless_screen().size(), 25u * 81 - 1);
}

using ConsoleDeathTest = ConsoleTest;

TEST_F(ConsoleDeathTest, RunningOutOfKeysEndsTheProcess) {
    // In this style the child starts the test program anew and runs this test up to the death
    // test, so code before EXPECT_EXIT runs in the child as well.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The first read takes the x, the second finds the queue empty and ends the process with its
    // own status instead of waiting. The empty pattern accepts whatever stands on standard error.
    EXPECT_EXIT(
        {
            console_start_headless();
            headless_type("x");
            read_key();
            read_key();
        },
        ::testing::ExitedWithCode(KEYS_EXHAUSTED_STATUS), "");
}

TEST_F(ConsoleDeathTest, FatalExitWritesAtTheCursorAndToStandardError) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::string dump_file = run_scratch_path("talveno_console_fatal_dump");
    const char* path = dump_file.c_str();
    // Removes a dump from an earlier run, so that the file read below comes from this child.
    unlink(path);
    EXPECT_EXIT(
        {
            console_start_headless();
            headless_dump_on_exit(path);
            set_text_position(3, 5);
            set_text_color(COLOR_BLACK_PC);
            set_background_color(COLOR_LIGHT_GREY_PC);
            write_text("hi");
            set_text_position(3, 5);
            fatal_exit(31, "\n\nSpurious file %s exists, please delete and start over.",
                       "checking.act");
        },
        ::testing::ExitedWithCode(31),
        "^Spurious file checking.act exists, please delete and start over.\n$");

    // Opened only after EXPECT_EXIT has waited for the child, which writes the dump as it ends.
    FILE* f = fopen(path, "rb");
    ASSERT_NE(f, nullptr);
    std::string dump;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) dump.append(buf, n);
    fclose(f);
    unlink(path);
    // 25 rows of text, a blank line, 25 rows of attributes.
    ASSERT_EQ(dump.size(), 25u * 81 + 1 + 25u * 161);
    std::string text = dump.substr(0, 25 * 81);
    // Offsets count rows from 0, so 2 * 81 is the start of row 3; the text begins in column 5,
    // after four blanks.
    EXPECT_EQ(text.substr(2 * 81, 6), "    hi");
    const std::string message = "Spurious file checking.act exists, please delete and start over.";
    // The two line ends of the message lead from row 3 to column 1 of row 5, offset 4 * 81. On
    // standard error the same message comes without them and with one line end after it.
    EXPECT_EQ(text.substr(4 * 81, 81), message + std::string(80 - message.size(), ' ') + "\n");
    std::string attrs = dump.substr(25 * 81 + 1);
    // Four cells in 0x07, then the two written in 0x70. The fatal message on row 5 keeps the 0x07
    // of its cells although the current colours are still black on light grey.
    EXPECT_EQ(attrs.substr(2 * 161, 12), "070707077070");
    EXPECT_EQ(attrs.substr(4 * 161, 4), "0707");
    EXPECT_EQ(attrs[161 - 1], '\n');
}

}  // namespace

namespace {

// The screen a fatal message leaves when the cursor stood in a register
// row's amount field: 25 rows of text.
std::string screen_after_fatal(int status, const std::string& message) {
    // The same file serves both calls of a case, so it is removed before and after use. The result
    // is cut to the 2025 bytes of text, leaving out the attributes, and is shorter when the dump
    // is; callers check the size before taking pieces.
    std::string dump_file = run_scratch_path("talveno_console_fatal_place");
    const char* path = dump_file.c_str();
    unlink(path);
    EXPECT_EXIT(
        {
            console_start_headless();
            headless_dump_on_exit(path);
            set_text_position(7, 1);
            write_text("| row of the register |");
            set_text_position(7, 32);
            fatal_exit(status, "%s", message.c_str());
        },
        ::testing::ExitedWithCode(status), "");
    std::string dump = read_file(path);
    unlink(path);
    return dump.substr(0, std::min<size_t>(dump.size(), 25 * 81));
}

}  // namespace

// A message without leading line ends stands where the others do: from
// column 1, two lines below the cursor, never from the cursor across the
// frame.
TEST_F(ConsoleDeathTest, FatalMessageWithoutLeadingLineEndsIsPlacedAsTheOthers) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        int status;
        const char* message;
    } const cases[] = {
        {59, "Too many records in this file."},
        {67, "File has negative number of records??"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        std::string bare = screen_after_fatal(c.status, c.message);
        std::string placed = screen_after_fatal(c.status, std::string("\n\n") + c.message);
        // No fatal assertion here: the child of the next case runs this one
        // again up to its own death test.
        EXPECT_EQ(bare, placed);
        // substr throws when its start lies beyond the end, so a short dump is reported and the
        // case left here.
        if (bare.size() != 25u * 81) {
            ADD_FAILURE() << "no screen";
            continue;
        }
        // The register row is unchanged and the rest of it blank, 23 + 57 = 80 cells, so no part
        // of the message ran on from the cursor at 7,32. The message itself starts row 9, two
        // below.
        EXPECT_EQ(bare.substr(6 * 81, 23), "| row of the register |");
        EXPECT_EQ(bare.substr(6 * 81 + 23, 57), std::string(57, ' '));
        EXPECT_EQ(bare.substr(8 * 81, std::strlen(c.message)), c.message);
    }
}
