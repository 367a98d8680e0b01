/*
 * Plays scripted keys into edit_comment on a headless screen and checks the stored text, the 19
 * places shown, the keys left unread and the cursor. The fixture's edit() draws the field and puts
 * the cursor back on its first place, because edit_comment takes only the buffer and so has to
 * find the field from the cursor. Key sequences are held in a table; separate tests look at the
 * prompt line, the colours and control bytes.
 */
#include "editing/comment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "console/clock.h"
#include "console/console.h"
#include "console/headless.h"
#include "support/child_run.h"
#include "support/test_support.h"

namespace {

// Rows and columns count from 1. The field covers columns 61 to 79 of row 12, which leaves column
// 80 outside it.
constexpr int FIELD_ROW = 12;
constexpr int FIELD_COL = 61;

class CommentTest : public ::testing::Test {
  protected:
    void SetUp() override {
        headless_reset();
        // Alt-D types the month and day, so the date is pinned to make it give 06/15.
        clock_fix("06/15/90", "14:30:00");
    }
    void TearDown() override { clock_fix("", ""); }
    // Shows the comment in the field as row navigation does, then edits it.
    void edit(const char* initial, const std::vector<int>& keys) {
        // Zeroing all 21 bytes removes what an earlier edit left. The copy is unchecked, so
        // initial may hold at most 20 characters.
        std::memset(comment, 0, sizeof comment);
        std::strcpy(comment, initial);
        set_text_position(FIELD_ROW, FIELD_COL);
        write_comment_field(comment);
        set_text_position(FIELD_ROW, FIELD_COL);
        headless_push_keys(keys);
        edit_comment(comment);
    }
    std::string field() { return headless_row(FIELD_ROW).substr(FIELD_COL - 1, 19); }
    char comment[21];
};

std::vector<int> cat(std::vector<int> a, const std::vector<int>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// An extended key arrives as two codes, 0 and then its scan code, so n presses give 2n entries:
// right_times(2) is 0, SCAN_RIGHT, 0, SCAN_RIGHT.
std::vector<int> right_times(int n) {
    std::vector<int> keys;
    for (int i = 0; i < n; ++i) {
        keys.push_back(0);
        keys.push_back(SCAN_RIGHT);
    }
    return keys;
}

struct EditCase {
    const char* name;
    const char* initial;
    std::vector<int> keys;
    const char* want;  // the 19 places afterwards
    int keys_left;     // keys after the end of the entry stay unread
};

class EditTest : public CommentTest, public ::testing::WithParamInterface<EditCase> {};

TEST_P(EditTest, EditsInPlace) {
    const EditCase& c = GetParam();
    edit(c.initial, c.keys);
    // Building a string stops at the first NUL, so this also requires the terminator directly
    // after the 19th place.
    EXPECT_EQ(std::string(comment), c.want);
    EXPECT_EQ(field(), c.want) << "the screen shows what is stored";
    EXPECT_EQ(headless_keys_left(), c.keys_left);
    EXPECT_EQ(headless_row(25), std::string(80, ' '));
    TextPosition p = get_text_position();
    EXPECT_EQ(p.row, FIELD_ROW);
    EXPECT_EQ(p.col, FIELD_COL);
}

// In BackspaceDeletesBefore two Rights reach 'c', Backspace removes 'b' and leaves "acd" with the
// cursor still on 'c', and 'Q' overwrites it: "aQd". Filling the 19th place ends the entry without
// Enter, so a following key stays unread. AltDStopsAtTheEnd shows this with 15 Rights: four places
// remain, they take "06/1", and 'y' is left. Del on the last place does not end the entry, so 'Z'
// still lands there.
INSTANTIATE_TEST_SUITE_P(
    Keys, EditTest,
    ::testing::Values(
        EditCase{"TypeIntoEmpty", "", {'a', 'b', 'c', CODE_ENTER}, "abc                ", 0},
        EditCase{"EscapeKeepsTyping", "Hello", {'J', CODE_ESCAPE}, "Jello              ", 0},
        EditCase{"NineteenCharsEndTheEntry",
                 "",
                 {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j',
                  'k', 'l', 'm', 'n', 'o', 'p', 'q', 'r', 's', 't'},
                 "abcdefghijklmnopqrs",
                 1},
        EditCase{
            "BackspaceOnFirstPlace", "abc", {CODE_BACKSPACE, CODE_ENTER}, "abc                ", 0},
        EditCase{
            "LeftOnFirstPlace", "abc", {0, SCAN_LEFT, 'Z', CODE_ENTER}, "Zbc                ", 0},
        EditCase{"BackspaceDeletesBefore", "abcd",
                 cat(right_times(2), {CODE_BACKSPACE, 'Q', CODE_ENTER}), "aQd                ", 0},
        EditCase{
            "DelDeletesUnder", "abcd", {0, SCAN_DEL, 'X', CODE_ENTER}, "Xcd                ", 0},
        EditCase{"LeftThenType", "abcd", cat(right_times(3), {0, SCAN_LEFT, '!', CODE_ENTER}),
                 "ab!d               ", 0},
        EditCase{"DelOnLastPlace", "abcdefghijklmnopqrs",
                 cat(right_times(18), {0, SCAN_DEL, CODE_ENTER}), "abcdefghijklmnopqr ", 0},
        EditCase{"DelOnLastPlaceKeepsCursorThere", "abcdefghijklmnopqrs",
                 cat(right_times(18), {0, SCAN_DEL, 'Z', 'y'}), "abcdefghijklmnopqrZ", 1},
        EditCase{"RightPastLastPlaceEnds", "x", cat(right_times(19), {'y'}), "x                  ",
                 1},
        EditCase{
            "AltDTypesMonthAndDay", "Rent", {0, SCAN_ALT_D, CODE_ENTER}, "06/15              ", 0},
        EditCase{"AltDStopsAtTheEnd", "abcdefghijklmnopqrs",
                 cat(right_times(15), {0, SCAN_ALT_D, 'y'}), "abcdefghijklmno06/1", 1},
        EditCase{"OtherKeysIgnored",
                 "ab",
                 {9, 0, SCAN_UP, 0, SCAN_DOWN, 0, SCAN_HOME, 0, SCAN_END, 0, SCAN_F9, 0xC4, 0x82,
                  127, 'z', CODE_ENTER},
                 "zb                 ",
                 0},
        EditCase{"LineFeedAndUnusedKeysIgnored",
                 "ab",
                 {CODE_LINE_FEED, 0, SCAN_UNUSED_KEY, 'z', CODE_ENTER},
                 "zb                 ",
                 0},
        EditCase{"BlankAndTildeAccepted", "abc", {' ', '~', CODE_ENTER}, " ~c                ", 0}),
    [](const ::testing::TestParamInfo<EditCase>& test) { return std::string(test.param.name); });

TEST_F(CommentTest, HintOnPromptLineWhileEditing) {
    // No key ends the entry, so the keys run out after 'x' and the screen is caught in mid-edit.
    // The 34-character hint after 23 blanks is centred in 80 columns.
    std::vector<std::string> screen = text_when_keys_run_out([&] { edit("abc", {'x'}); });
    ASSERT_EQ(screen.size(), 25u);
    EXPECT_EQ(screen[24].substr(0, 23), std::string(23, ' '));
    EXPECT_EQ(screen[24].substr(23, 34), "Press Alt-D to enter today's date.");
    EXPECT_EQ(screen[FIELD_ROW - 1].substr(FIELD_COL - 1, 19), "xbc                ");
}

TEST_F(CommentTest, EchoKeepsTheColoursOfTheField) {
    set_text_position(FIELD_ROW, FIELD_COL);
    int text = set_text_color(COLOR_BLACK_PC);
    int background = set_background_color(COLOR_LIGHT_GREY_PC);
    // Only the cells keep black on light grey, attribute 0x70; the current colours are put back
    // below. The echo therefore has to take its colours from the field.
    write_text("                   ");
    set_text_color(text);
    set_background_color(background);

    headless_push_keys({'a', 'b', 0, SCAN_DEL, 0, SCAN_ALT_D, CODE_ENTER});
    std::memset(comment, 0, sizeof comment);
    set_text_position(FIELD_ROW, FIELD_COL);
    edit_comment(comment);

    EXPECT_EQ(field(), "ab06/15            ");
    for (int col = FIELD_COL; col < FIELD_COL + 19; ++col)
        EXPECT_EQ(cell_attr(FIELD_ROW, col), 0x70) << col;
}

}  // namespace

namespace {

// Fault: a line end or backspace read from a damaged file was written raw
// when the field was redrawn (Right, Backspace, Del), moving the cursor off
// the field and over the frame and the next row.
TEST_F(CommentTest, RegressControlBytesFromAFileStayInTheirPlaces) {
    // A row full of '#' just below the field makes a spill show up as a change.
    set_text_position(FIELD_ROW + 1, 1);
    write_formatted("%s", std::string(80, '#').c_str());
    const std::string row_below = headless_row(FIELD_ROW + 1);
    // Right over the line end, Del of the 'd', then Backspace of the 'c'.
    edit("ab\ncd\bef", cat(right_times(4), {0, SCAN_DEL, CODE_BACKSPACE, CODE_ENTER}));
    // The stored bytes keep the line end and the backspace; only the display puts one '?' in place
    // of each, so six characters still fill six places.
    EXPECT_EQ(std::string(comment, 19), std::string("ab\n\bef             "));
    EXPECT_EQ(field(), "ab??ef             ");
    EXPECT_EQ(headless_row(FIELD_ROW + 1), row_below) << "nothing spilled onto the next row";
    EXPECT_EQ(headless_row(FIELD_ROW).substr(0, FIELD_COL - 1), std::string(FIELD_COL - 1, ' '));
}

}  // namespace
