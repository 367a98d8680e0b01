/*
 * Runs the title screen, the general help and the two register-area help pages on the headless
 * console and checks what they leave behind. A drawing test resets the console, queues its keys,
 * calls the function and then reads the screen back; the keys must be queued first because the
 * call waits for them. An empty key queue afterwards shows that the call took exactly the keys
 * meant for it. The register-area pages are checked twice, first as plain text split into lines,
 * then as drawn over a filled screen, where the same lines serve as the expected picture.
 */
#include "app/help.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "console/headless.h"
#include "menus/help_pages.h"
#include "support/test_support.h"

namespace {

// Splits at each newline and keeps empty pieces, so the line count is the number of newlines plus
// one. "a\n\nb" gives "a", "" and "b"; a newline at the very end would give one more, empty line.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (;;) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            return lines;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
}

// The text must not be longer than width: the subtraction is unsigned and would wrap round to a
// huge count.
std::string padded(const std::string& s, size_t width) {
    return s + std::string(width - s.size(), ' ');
}

// Rows count from 1. Each takes 81 characters in the dump, 80 cells and a line end, so row 6
// starts at offset 405.
std::string ascii_row(int row) {
    return headless_screen_ascii().substr(static_cast<size_t>(row - 1) * 81, 80);
}

// clang-format off
const char* const TITLE_ROWS[] = {
    "+============================================================================+",
    "|              TALVENO - Marvolentique Checking Account Balancer             |",
    "|             Version 2.0.                                                   |",
    "+============================================================================+",
    "|                Press ? for Help, any other key to continue...              |",
    "+============================================================================+",
};
// clang-format on

// A screen where every cell says which row it is on, so that any cell a
// page writes outside its area shows.
void fill_screen() {
    for (int r = 1; r <= SCREEN_ROWS; ++r) {
        // Every row is positioned explicitly, which keeps the fill independent of where the cursor
        // lands after a full 80-column row. Row 1 is filled with 'A' and row 25 with 'Y'.
        set_text_position(r, 1);
        // Row 25 stops at column 79: its last cell would scroll the screen.
        std::string text(r == SCREEN_ROWS ? 79 : 80, static_cast<char>('A' + r - 1));
        write_formatted("%s", text.c_str());
    }
}

}  // namespace

TEST(TitleScreen, AnyKeyButQuestionMarkGoesStraightOn) {
    // The last case is an extended key, which arrives as two codes, 0 and then the scan code. Were
    // only the 0 read, one code would be left and the queue check below would fail.
    const std::vector<int> cases[] = {{'h'}, {CODE_ENTER}, {CODE_ESCAPE}, {' '}, {0, SCAN_F9}};
    for (const auto& keys : cases) {
        headless_reset();
        headless_push_keys(keys);
        show_title_screen();
        EXPECT_EQ(headless_keys_left(), 0) << keys[0];
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(ascii_row(6 + i), padded(TITLE_ROWS[i], 80)) << "row " << 6 + i;
        // Rows 5 and 12 touch the box from above and below, so a box drawn one row off shows here.
        for (int r : {1, 5, 12, 24})
            EXPECT_EQ(headless_row(r), std::string(80, ' ')) << "row " << r;
        EXPECT_EQ(headless_row(25), padded(std::string(33, ' ') + "Please wait...", 80));
        EXPECT_EQ(get_text_position().row, 25);
        EXPECT_EQ(get_text_position().col, 1);
    }
    // The ASCII view shows '+' for corners and side junctions alike, so the raw bytes are needed
    // to tell them apart. Index 77 is column 78, the right edge of the box.
    EXPECT_EQ(headless_row(6).substr(0, 2), "\xC9\xCD");
    EXPECT_EQ(headless_row(9).substr(0, 1), "\xCC");
    EXPECT_EQ(headless_row(9).substr(77, 1), "\xB9");
    EXPECT_EQ(headless_row(11).substr(77, 1), "\xBC");
}

TEST(TitleScreen, QuestionMarkOpensTheGeneralHelpWhichStaysUp) {
    headless_reset();
    // The '?' opens the help and the 'x' dismisses it. The help text must still be in row 1 after
    // the return, with only the wait message put over row 25.
    headless_push_keys({'?', 'x'});
    show_title_screen();
    EXPECT_EQ(headless_keys_left(), 0);
    EXPECT_EQ(headless_row(1).substr(0, 19), "How to use Talveno:");
    EXPECT_EQ(headless_row(25), padded(std::string(33, ' ') + "Please wait...", 80));
    EXPECT_EQ(get_text_position().row, 25);
    EXPECT_EQ(get_text_position().col, 1);
}

TEST(GeneralHelp, PageWithHighlightedHeadings) {
    headless_reset();
    // An arbitrary cursor position, which the help must put back before it returns; the last two
    // checks look for it.
    set_text_position(10, 20);
    headless_push_keys({'q'});
    show_general_help();
    EXPECT_EQ(headless_keys_left(), 0);

    const std::vector<std::pair<int, std::string>> rows = {
        {1, "How to use Talveno: A guide to balancing your checkbook, the fast & easy way."},
        {2, ""},
        {3, "The Three Goals:"},
        {4, "=> To make sure that you haven't forgotten any checks, deposits, etc."},
        {5, "=> To verify the account total; e.g., that there are no arithmatic errors."},
        {6, "=> To match your records with those of the bank (\"balance the account\")."},
        {7, "The Two Stages Process:"},
        {8, "Stage 1: Enter your transactions (checks, cash withdrawals, and deposits) into"},
        {15, "Stage 2: When the bank statement arrives, match the amounts entered into"},
        {21, ""},
        {22, "Your account is in a series of files (\"checking.001\", \"checking.002\", etc.)"},
        {23, "with the current file called \"checking.act.\"  You may print or move among files."},
        {24, ""},
        {25, ""},
    };
    for (const auto& [row, text] : rows)
        EXPECT_EQ(headless_row(row), padded(text, 80)) << "row " << row;
    // The rows of the two stages that are not spelled out above are checked for their indent only:
    // six blanks, then text in column 7. Row 15 is a heading and starts at column 1.
    for (int r = 9; r <= 20; ++r) {
        if (r == 15) continue;
        EXPECT_EQ(headless_row(r).substr(0, 6), "      ") << "row " << r;
        EXPECT_NE(headless_row(r)[6], ' ') << "row " << r;
    }
    // Headings in the highlight colours, the text after them in the normal ones.
    EXPECT_EQ(cell_attr(1, 1), 0x70);
    // The heading "How to use Talveno:" is 19 characters long, so column 19 is its last
    // highlighted cell and column 21 the first letter after the space.
    EXPECT_EQ(cell_attr(1, 19), 0x70);
    EXPECT_EQ(cell_attr(1, 21), 0x07);
    EXPECT_EQ(cell_attr(7, 1), 0x70);
    EXPECT_EQ(cell_attr(8, 1), 0x07);
    EXPECT_EQ(get_text_position().row, 10);
    EXPECT_EQ(get_text_position().col, 20);
}

// Ties a page's text to the function that draws it, so that both tests over the table compare the
// same pair; lines is the exact line count expected, and name only labels failures.
struct AreaPage {
    const char* name;
    const char* (*text)();
    void (*show)();
    size_t lines;
};

const AreaPage AREA_PAGES[] = {
    {"entering", help_entering_page, show_entering_help, 18},
    {"menu", help_menu_page, show_menu_help, 17},
};

TEST(RegisterAreaHelp, PagesFitTheAreaWithoutScrolling) {
    for (const AreaPage& page : AREA_PAGES) {
        std::string text = page.text();
        std::vector<std::string> lines = lines_of(text);
        EXPECT_EQ(lines.size(), page.lines) << page.name;
        // The area has 18 rows, 6 to 23, and the entering page fills them all. A newline after its
        // last line would move the cursor past the bottom and scroll the first line away.
        EXPECT_NE(text.back(), '\n') << page.name;
        for (const std::string& line : lines)
            EXPECT_LE(line.size(), 76u) << page.name << ": " << line;
    }
}

TEST(RegisterAreaHelp, EnteringPageHeadingsAndAlignment) {
    std::vector<std::string> lines = lines_of(help_entering_page());
    ASSERT_EQ(lines.size(), 18u);
    const std::pair<size_t, const char*> headings[] = {{0, "Entering:"}, {8, "Movement:"},
                                                       {11, "Check #:"}, {12, "Comment:"},
                                                       {13, "Balance:"}, {14, "Special:"}};
    // The column is taken from the page itself, so the whole text may shift sideways as long as
    // its lines stay aligned with each other.
    size_t column = lines[0].find("1)");
    ASSERT_NE(column, std::string::npos);
    for (size_t i = 0; i < lines.size(); ++i) {
        bool heading = false;
        for (const auto& [at, title] : headings)
            if (at == i) {
                heading = true;
                EXPECT_EQ(lines[i].rfind(title, 0), 0u) << i;
            }
        // The text after each heading starts in the column of the first item;
        // the lines below it start there or further in.
        if (heading) {
            EXPECT_NE(lines[i][column], ' ') << i << ": " << lines[i];
        } else {
            // A line shorter than the indent fails as well, since substr then returns fewer blanks
            // than expected.
            EXPECT_EQ(lines[i].substr(0, column), std::string(column, ' ')) << i;
        }
    }
    EXPECT_NE(lines[13].find("Press <space bar> to mark amount as matched with bank statement."),
              std::string::npos);
}

TEST(RegisterAreaHelp, MenuPageParagraphs) {
    std::vector<std::string> lines = lines_of(help_menu_page());
    ASSERT_EQ(lines.size(), 17u);
    const char* openings[] = {
        "(1) Change Number:", "(2) Print:", "(3) File:", "(4) Quit:", "(?) Help:", "(0) Cancel:"};
    // Each paragraph takes three lines: the opening, its continuation and a blank. The sixth has
    // no blank after it, hence 6 * 3 - 1 = 17 lines and the p < 5 test below.
    for (size_t p = 0; p < 6; ++p) {
        SCOPED_TRACE(openings[p]);
        const std::string& first = lines[p * 3];
        const std::string& second = lines[p * 3 + 1];
        EXPECT_EQ(first.rfind(openings[p], 0), 0u);
        // The continuation lines up with the text after the title and one space: "(2) Print:" has
        // 10 characters, so its second line starts at index 11.
        size_t indent = std::string(openings[p]).size() + 1;
        EXPECT_EQ(second.substr(0, indent), std::string(indent, ' '));
        EXPECT_NE(second[indent], ' ');
        if (p < 5) {
            EXPECT_EQ(lines[p * 3 + 2], "");
        }
    }
}

TEST(RegisterAreaHelp, DrawnOnlyInsideTheRegisterArea) {
    for (const AreaPage& page : AREA_PAGES) {
        SCOPED_TRACE(page.name);
        headless_reset();
        fill_screen();
        // Taken after the fill and before the page is drawn, as the reference for every cell that
        // must stay untouched.
        std::string before = headless_screen();
        set_text_position(14, 32);
        headless_push_keys({0, SCAN_UP});
        page.show();
        EXPECT_EQ(headless_keys_left(), 0);

        std::vector<std::string> lines = lines_of(page.text());
        for (int r = 1; r <= SCREEN_ROWS; ++r) {
            std::string was = before.substr(static_cast<size_t>(r - 1) * 81, 80);
            std::string now = headless_row(r);
            if (r < 6 || r > 23) {
                EXPECT_EQ(now, was) << "row " << r;
                continue;
            }
            // Columns 1 and 80 of the area's rows lie outside it, so they keep their fill letter;
            // the page owns columns 2 to 79.
            EXPECT_EQ(now[0], was[0]) << "row " << r;
            EXPECT_EQ(now[79], was[79]) << "row " << r;
            size_t i = static_cast<size_t>(r - 6);
            std::string want = i < lines.size() ? lines[i] : "";
            EXPECT_EQ(now.substr(1, 78), padded(want, 78)) << "row " << r;
        }
        EXPECT_EQ(get_text_position().row, 14);
        EXPECT_EQ(get_text_position().col, 32);
        // The window is the whole screen again.
        set_text_position(1, 1);
        write_text("Q");
        EXPECT_EQ(cell_char(1, 1), 'Q');
    }
}
