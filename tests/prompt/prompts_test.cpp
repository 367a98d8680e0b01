// The prompt-line questions and notices: texts, keys, wipes, cursor.
#include "prompt/prompts.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/headless.h"
#include "print/printer.h"
#include "register/register.h"
#include "support/memory_printer.h"
#include "support/test_support.h"

namespace {

struct Question {
    const char* name;
    int (*ask)();
    const char* text;  // the whole text, placement spaces included
    // How many columns, counted from column 1, are wiped after the answer. It can be less than the
    // text's length.
    int blank;
};

// Notices return nothing, so these wrappers give them the signature that the table needs.
int tell_minimum() {
    tell_minimum_check_number();
    return 0;
}
int tell_room() {
    tell_no_room();
    return 0;
}
// The flag selects which of the two texts ask_save_file shows. It is set right before the call
// because SetUp puts it back to 1.
int ask_save_active() {
    is_active_file = 1;
    return ask_save_file();
}
int ask_save_closed() {
    is_active_file = 0;
    return ask_save_file();
}

const Question QUESTIONS[] = {
    {"are_you_sure", ask_are_you_sure, "                              Are You Sure (y/n)? ", 50},
    {"save_active", ask_save_active,
     "          Do you wish to save the current version of the file? (Y/N) ", 69},
    {"save_closed", ask_save_closed,
     "        Do you wish to update the current and subsequent files? (Y/N) ", 69},
    {"minimum", tell_minimum,
     "   Minimum starting check number is 1, please press any key to start over... ", 77},
    {"no_room", tell_room,
     "  There is no room in this file for a new record.  Press any key to continue.", 77},
    {"unmark", ask_unmark_verified,
     "      Warning!  This was previously marked verified.  Are You Sure (y/n)? ", 74},
    {"printer_ready", ask_printer_ready,
     "          Press G for Go when printer is ready or Escape to cancel.", 67},
    {"form_feed", ask_form_feed,
     "       Press F for form feed to printer, or any other key to continue.", 70},
    {"printer_retry", ask_printer_retry,
     "Your printer is not responding.  Either fix and hit G, or hit Escape to cancel.", 79},
};

class PromptTest : public ::testing::Test {
  protected:
    // Loops call this again for each case, so that a key left over from one question, such as the
    // 'y' after 'N', does not answer or count in the next.
    void SetUp() override {
        console_start_headless();
        printer_use_memory();
        is_active_file = 1;
    }
};

// Fills row 25 with a letter so the wipe shows exactly how far it reaches.
void fill_prompt_row() {
    set_text_position(25, 1);
    // Column 80 is not filled, and the wipe test compares no further than column 79.
    write_formatted("%s", std::string(79, '#').c_str());
}

}  // namespace

// The text shown while the key is awaited: the child runs out of keys in
// the question and leaves its screen behind.
TEST_F(PromptTest, EachTextIsWrittenFromColumn1WhileTheKeyIsAwaited) {
    const std::string dump = run_scratch_path("prompt_screen");
    for (const Question& q : QUESTIONS) {
        // Removes the previous question's dump, so a child that writes none cannot pass on old
        // text.
        std::remove(dump.c_str());
        EXPECT_EXIT(
            {
                headless_dump_on_exit(dump);
                set_text_position(10, 33);
                q.ask();
            },
            testing::ExitedWithCode(KEYS_EXHAUSTED_STATUS), "")
            << q.name;
        std::string screen = read_file(dump);
        ASSERT_GE(screen.size(), 25u * 81u) << q.name;
        std::string row25 = screen.substr(24 * 81, 80);
        std::string text = q.text;
        EXPECT_EQ(row25, text + std::string(80 - text.size(), ' ')) << q.name;
    }
    std::remove(dump.c_str());
}

TEST_F(PromptTest, TextWipeAndCursor) {
    for (const Question& q : QUESTIONS) {
        SetUp();
        fill_prompt_row();
        set_text_position(12, 32);
        // 'q' answers nothing but a notice or the form-feed question; then
        // "yg" answers the rest.
        headless_type("qyg");
        // Notices and the form-feed question take 'q', the yes/no questions skip it and take 'y',
        // and the printer questions skip both and take 'g'.
        q.ask();
        std::string row = headless_row(25);
        std::string text = q.text;
        // Under the blank: spaces; beyond it what was there, except that the
        // closed-file save text leaves its own trailing space in column 70.
        EXPECT_EQ(row.substr(0, static_cast<size_t>(q.blank)),
                  std::string(static_cast<size_t>(q.blank), ' '))
            << q.name;
        for (size_t c = static_cast<size_t>(q.blank); c < 79; ++c) {
            // For save_closed the text has 70 characters and the wipe covers 69: index 69 keeps
            // the text's space and index 70 is still '#'. The other texts end within their wipe,
            // so '#' follows at once.
            char expected = c < text.size() ? text[c] : '#';
            EXPECT_EQ(row[c], expected) << q.name << " column " << c + 1;
        }
        EXPECT_EQ(get_text_position().row, 12) << q.name;
        EXPECT_EQ(get_text_position().col, 32) << q.name;
    }
}

TEST_F(PromptTest, AnswersAreFoldedAndOtherKeysIgnored) {
    struct Case {
        int (*ask)();
        std::vector<int> keys;
        int result;
        // Shows where reading stopped. Escape and 'x' are skipped, 'N' answers as 'n', and the 'y'
        // behind it must remain for the next reader.
        int keys_left;
    } cases[] = {
        {ask_are_you_sure, {'Y'}, 'y', 0},
        {ask_are_you_sure, {CODE_ESCAPE, 'x', 'N', 'y'}, 'n', 1},
        {ask_save_active, {'q', 'y'}, 'y', 0},
        {ask_save_closed, {CODE_ENTER, 'N'}, 'n', 0},
        {ask_unmark_verified, {'1', 'y'}, 'y', 0},
        {ask_printer_ready, {'y', 'G'}, 'g', 0},
        {ask_printer_ready, {CODE_ESCAPE, 'g'}, CODE_ESCAPE, 1},
        {ask_printer_retry, {'n', 'g'}, 'g', 0},
        {ask_form_feed, {'Q', 'f'}, 'q', 1},
        {ask_form_feed, {'F'}, 'f', 0},
        // An extended key is one key: its scan code (here Home, 0x47, which
        // reads as 'G') never answers a question on its own.
        {ask_printer_ready, {0, SCAN_HOME, CODE_ESCAPE}, CODE_ESCAPE, 0},
        {ask_are_you_sure, {0, SCAN_DEL, 'n'}, 'n', 0},
        {ask_form_feed, {0, SCAN_F10, 'f'}, 0, 1},
    };
    for (const Case& c : cases) {
        SetUp();
        headless_push_keys(c.keys);
        EXPECT_EQ(c.ask(), c.result);
        EXPECT_EQ(headless_keys_left(), c.keys_left);
    }
}

TEST_F(PromptTest, NoticesTakeAnyOneKeyEscapeAndExtendedIncluded) {
    // The 'z' must survive in both lists: an extended key is two queue entries but one key press,
    // so the notice has to take both.
    for (std::vector<int> keys :
         {std::vector<int>{CODE_ESCAPE, 'z'}, std::vector<int>{0, SCAN_ALT_D, 'z'}}) {
        for (void (*tell)() : {tell_no_room, tell_minimum_check_number}) {
            SetUp();
            headless_push_keys(keys);
            tell();
            EXPECT_EQ(headless_keys_left(), 1);
        }
    }
}

TEST_F(PromptTest, FormFeedGoesToThePrinterOnlyForF) {
    headless_type("x");
    ask_form_feed();
    // Flushed before looking, so that a form feed still held in a buffer would show. The memory is
    // empty at this point, which proves that the later one comes from 'F'.
    printer_flush();
    EXPECT_EQ(printer_memory(), "");
    headless_type("F");
    ask_form_feed();
    printer_flush();
    EXPECT_EQ(printer_memory(), "\f");
}

TEST_F(PromptTest, OneProcedureServesOtherLinesToo) {
    // The accepted keys form a string closed by a zero; 'a' is not among them and is passed over.
    const char keys[] = {'1', '2', static_cast<char>(CODE_ENTER), '\0'};
    PromptLine line{"   Choose: (1) one (2) two", keys, false, 26, nullptr};
    fill_prompt_row();
    headless_type("a2");
    EXPECT_EQ(ask_prompt(line), '2');
    // The text is 26 characters long and so is the wipe, which leaves the '#' in column 27
    // untouched.
    EXPECT_EQ(headless_row(25).substr(0, 27), std::string(26, ' ') + "#");
}
