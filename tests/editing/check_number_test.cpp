/*
 * Feeds key sequences to the check number entry on the headless console and checks the number it
 * returns and the text it leaves on screen. Whole entries run through the fixture's enter(), which
 * queues the keys and calls the editor in the same process. To see the screen in mid-entry, a test
 * gives too few keys and reads the 25 rows as they stood when input ran out. The field is drawn at
 * the cursor, so the cursor must be placed before the entry starts.
 */
#include "editing/check_number.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/headless.h"
#include "support/child_run.h"
#include "support/test_support.h"

namespace {

// Screen positions count from 1, so string and vector indexes into the captured text subtract 1.
constexpr int FIELD_ROW = 10;
constexpr int FIELD_COL = 6;

class CheckNumberTest : public ::testing::Test {
  protected:
    void SetUp() override {
        headless_reset();
        set_text_position(FIELD_ROW, FIELD_COL);
    }
    // The keys must lead to a confirmed number or a cancel. Otherwise the call keeps asking for
    // input, which is wanted only inside text_when_keys_run_out.
    uint16_t enter(const std::vector<int>& keys) {
        headless_push_keys(keys);
        return enter_check_number();
    }
};

// The name becomes part of the test's own name, so it must be unique and hold only letters, digits
// and underscores.
struct EntryCase {
    const char* name;
    std::vector<int> keys;
    uint16_t want;
};

class EntryTest : public CheckNumberTest, public ::testing::WithParamInterface<EntryCase> {};

TEST_P(EntryTest, ReturnsTheConfirmedNumber) {
    const EntryCase& c = GetParam();
    EXPECT_EQ(enter(c.keys), c.want);
    EXPECT_EQ(headless_keys_left(), 0) << "every key is used";
    // The hint, the question and the notice share row 25, which must be blank again whether the
    // entry was confirmed or cancelled.
    EXPECT_EQ(headless_row(25), std::string(80, ' '));
}

// A result of 0 means cancelled. That is unambiguous because a typed 0 is refused before it can be
// confirmed.
INSTANTIATE_TEST_SUITE_P(
    Keys, EntryTest,
    ::testing::Values(
        // The fourth digit ends the field without Enter.
        EntryCase{"FourDigitsEndTheField", {'1', '2', '3', '4', 'y'}, 1234},
        EntryCase{"BackspaceRemovesLastDigit", {'1', '2', CODE_BACKSPACE, CODE_ENTER, 'y'}, 1},
        EntryCase{"BackspaceOnEmptyField", {CODE_BACKSPACE, '7', CODE_ENTER, 'y'}, 7},
        EntryCase{"LineFeedEndsLikeEnter", {'5', '5', CODE_LINE_FEED, 'y'}, 55},
        EntryCase{"LeadingZeros", {'0', '0', '4', '2', 'y'}, 42},
        EntryCase{"EscapeCancels", {'1', '2', CODE_ESCAPE}, 0},
        EntryCase{"RightCancels", {'9', 0, SCAN_RIGHT}, 0},
        EntryCase{"OtherKeysIgnored",
                  {0, SCAN_LEFT, 0, SCAN_UP, 0, SCAN_DOWN, 0, SCAN_DEL, 0, SCAN_UNUSED_KEY, 'a',
                   '.', ' ', '3', CODE_ENTER, 'y'},
                  3},
        // 0 is refused with a notice (any key) and the entry starts over.
        EntryCase{"EmptyFieldStartsOver", {CODE_ENTER, 'x', '8', CODE_ENTER, 'y'}, 8},
        EntryCase{"ZeroStartsOver", {'0', CODE_ENTER, ' ', '9', CODE_ENTER, 'y'}, 9},
        EntryCase{
            "FourZerosStartOver", {'0', '0', '0', '0', CODE_ESCAPE, '1', '1', CODE_ENTER, 'y'}, 11},
        // A refused confirmation starts over with an empty field.
        EntryCase{"NoStartsOver", {'1', '2', CODE_ENTER, 'n', '3', '4', CODE_ENTER, 'Y'}, 34},
        EntryCase{"CancelAfterRefusal", {'1', CODE_ENTER, 'N', CODE_ESCAPE}, 0}),
    [](const ::testing::TestParamInfo<EntryCase>& test) { return std::string(test.param.name); });

TEST_F(CheckNumberTest, EchoesDigitsAndErasesWithBackspace) {
    std::vector<std::string> screen = text_when_keys_run_out([&] {
        enter({'4', '5', '6', CODE_BACKSPACE, '7'});
    });
    // The row count is asserted, not just expected, because the lines after it index into the
    // vector.
    ASSERT_EQ(screen.size(), 25u);
    EXPECT_EQ(screen[FIELD_ROW - 1].substr(FIELD_COL - 1, 5), "457  ");
    // The first hint: 30 blanks, then the text.
    EXPECT_EQ(screen[24].substr(0, 50), std::string(30, ' ') + "Hit <Esc> to cancel.");
}

TEST_F(CheckNumberTest, HintAfterARefusalHas27LeadingBlanks) {
    std::vector<std::string> screen = text_when_keys_run_out([&] {
        enter({'1', '2', CODE_ENTER, 'n'});
    });
    ASSERT_EQ(screen.size(), 25u);
    EXPECT_EQ(screen[24].substr(0, 50), std::string(27, ' ') + "Hit <Esc> to cancel.   ");
    EXPECT_EQ(screen[FIELD_ROW - 1].substr(FIELD_COL - 1, 5), "     ");
}

// The notice waits for a key, so the input runs out while it is still on row 25.
TEST_F(CheckNumberTest, ZeroShowsTheMinimumNotice) {
    std::vector<std::string> screen = text_when_keys_run_out([&] { enter({'0', CODE_ENTER}); });
    ASSERT_EQ(screen.size(), 25u);
    EXPECT_EQ(screen[24].substr(0, 77),
              "   Minimum starting check number is 1, please press any key to start over... ");
}

// The old "0105" is longer than the two typed digits, so this also shows that cells the typing
// didn't reach are blanked.
TEST_F(CheckNumberTest, CancelBlanksFieldAndHint) {
    set_text_position(FIELD_ROW, FIELD_COL);
    write_text("0105");
    set_text_position(FIELD_ROW, FIELD_COL);
    EXPECT_EQ(enter({'3', '3', CODE_ESCAPE}), 0);
    EXPECT_EQ(headless_row(FIELD_ROW).substr(FIELD_COL - 1, 4), "    ");
    EXPECT_EQ(headless_row(25), std::string(80, ' '));
}

TEST_F(CheckNumberTest, ClearNumberFieldBlanksFiveCellsAndReturnsCursor) {
    set_text_position(4, 20);
    write_text("1234567");
    clear_number_field(4, 20);
    // Columns 20 to 24 are cleared, so of the seven digits the 6 and 7 in columns 25 and 26 must
    // remain.
    EXPECT_EQ(headless_row(4).substr(19, 7), "     67");
    TextPosition p = get_text_position();
    EXPECT_EQ(p.row, 4);
    EXPECT_EQ(p.col, 20);
}

}  // namespace
