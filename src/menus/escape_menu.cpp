#include "menus/escape_menu.h"

#include <cstdint>
#include <cstdio>

#include "console/console.h"
#include "editing/check_number.h"
#include "menus/help_pages.h"
#include "prompt/edit_result.h"
#include "prompt/prompts.h"
#include "register/register.h"
#include "reports/report.h"
#include "screen/layout.h"
#include "screen/screen.h"

namespace {

// A menu line is a prompt line whose answering keys each stand for a result.
struct MenuKey {
    int key;
    int result;
};

enum EscapeOption { OPT_CHANGE_NUMBER, OPT_PRINT, OPT_FILE, OPT_QUIT, OPT_HELP, OPT_CANCEL };

// Letters are listed in both cases where they count; there is no folding.
// clang-format off
constexpr MenuKey ESCAPE_KEYS[] = {
    {'1', OPT_CHANGE_NUMBER}, {'C', OPT_CHANGE_NUMBER}, {'c', OPT_CHANGE_NUMBER},
    {'2', OPT_PRINT},         {'P', OPT_PRINT},         {'p', OPT_PRINT},
    {'3', OPT_FILE},          {'F', OPT_FILE},          {'f', OPT_FILE},
    {'4', OPT_QUIT},          {'Q', OPT_QUIT},          {'q', OPT_QUIT},
    {'?', OPT_HELP},          {'H', OPT_HELP},          {'h', OPT_HELP},
    {'0', OPT_CANCEL},        {CODE_ENTER, OPT_CANCEL}, {CODE_ESCAPE, OPT_CANCEL},
};
constexpr MenuKey FILE_KEYS[] = {
    {'1', MENU_PREVIOUS_FILE}, {'P', MENU_PREVIOUS_FILE}, {'p', MENU_PREVIOUS_FILE},
    {'2', MENU_NEXT_FILE},     {'N', MENU_NEXT_FILE},     {'n', MENU_NEXT_FILE},
    {'3', MENU_SAVE},          {'S', MENU_SAVE},          {'s', MENU_SAVE},
    {'0', MENU_STAY},          {'C', MENU_STAY},          {'c', MENU_STAY},
    {CODE_ENTER, MENU_STAY},
};
// The results are characters too, so Enter gives '0', the same as Cancel.
constexpr MenuKey PRINT_KEYS[] = {
    {'1', '1'},
    {'2', '2'},
    {'0', '0'},
    {CODE_ENTER, '0'},
};
// clang-format on

// Each menu's answering keys, in the form the prompt procedure takes.
constexpr const char ESCAPE_ANSWERS[] = "1Cc2Pp3Ff4Qq?Hh0\r\033";
constexpr const char FILE_ANSWERS[] = "1Pp2Nn3Ss0Cc\r";
constexpr const char PRINT_ANSWERS[] = "120\r";

const PromptLine ESCAPE_LINE = {
    "Choose:  (1) Change Number  (2) Print  (3) File  (4) Quit  (?) Help  (0) Cancel",
    ESCAPE_ANSWERS, false, 79, nullptr};
const PromptLine FILE_LINE = {
    "      Choose:   (1) Previous file   (2) Next file   (3) Save   (0) Cancel", FILE_ANSWERS,
    false, 73, nullptr};
const PromptLine PRINT_LINE = {
    "       Choose:   (1) Print from hilite   (2) Print full list   (0) Cancel", PRINT_ANSWERS,
    false, 73, nullptr};

// Key k of the table must be character k of the string, and the string must end right after the
// last key: the 4 print keys need "120\r" with its terminator at index 4. A key added to one but
// not the other stops the build.
template <size_t N>
constexpr bool same_keys(const MenuKey (&table)[N], const char* answers) {
    for (size_t k = 0; k < N; ++k)
        if (answers[k] != table[k].key) return false;
    return answers[N] == '\0';
}
static_assert(same_keys(ESCAPE_KEYS, ESCAPE_ANSWERS));
static_assert(same_keys(FILE_KEYS, FILE_ANSWERS));
static_assert(same_keys(PRINT_KEYS, PRINT_ANSWERS));

template <size_t N>
int result_of(const MenuKey (&table)[N], int key) {
    for (const MenuKey& k : table)
        if (k.key == key) return k.result;
    // Each table ends with a cancelling key, so this fallback cancels; keep such a key last.
    return table[N - 1].result;  // not reached: the prompt takes only listed keys
}

void wipe_prompt() {
    blank_prompt_row(1, 79);
}

void write_number(int line, uint16_t number, bool highlighted) {
    char text[16];
    set_text_position(line, NUMBER_COLUMN);
    if (highlighted) {
        std::snprintf(text, sizeof text, "%.4hu ", number);
        write_highlighted(text);
    } else {
        // The field whole: a number that shrank from five digits leaves none.
        std::snprintf(text, sizeof text, "%-5.4hu", number);
        write_text(text);
    }
}

void change_number(int i, int line) {
    wipe_prompt();
    if (i == 0) return;  // the opening or carry-over row has no number of its own
    set_text_position(line, NUMBER_COLUMN);
    write_text(reg.slots[i].number > 9999 ? "     " : "    ");  // all of a fifth digit too
    set_text_position(line, NUMBER_COLUMN);
    uint16_t n = enter_check_number();
    if (n == 0) {
        write_number(line, reg.slots[i].number, true);
        return;
    }
    write_number(line, n, true);
    int last = last_row();
    static uint16_t before[ENTRY_SLOTS];
    for (int j = i + 1; j <= last; ++j) before[j] = reg.slots[j].number;
    renumber_checks_from(i, n);
    for (int j = i + 1; j <= last; ++j) {
        int row_line = line + (j - i);
        if (row_line > LAST_REGISTER_LINE) break;
        if (reg.slots[j].number != before[j]) write_number(row_line, reg.slots[j].number, false);
    }
}

void print_choice(int i) {
    wipe_prompt();
    int k = print_menu();
    if (k == '1') {
        // A hilite at entry_count starts the report one row earlier: 12 becomes 11. Row 0 stays 0,
        // even with no entries, so the start is never -1.
        print_report(i > 0 && i == reg.entry_count ? i - 1 : i);
    } else if (k == '2') {
        print_report(0);
    }
}

int file_choice() {
    wipe_prompt();
    int k = file_menu();
    wipe_prompt();
    if (k == MENU_STAY) return MENU_STAY;
    // Anything but 'y' drops the choice and stays in the editor.
    return ask_are_you_sure() == 'y' ? k : MENU_STAY;
}

int quit_choice() {
    wipe_prompt();
    return ask_are_you_sure() == 'y' ? MENU_QUIT : MENU_STAY;
}

void show_help(const LoopView& view) {
    show_menu_help();
    draw_page(view.top_index);
    highlight_row(view.current_index, view.screen_row);
}

}  // namespace

int escape_menu(const LoopView& view) {
    const int index = view.current_index;
    const int line = FIRST_REGISTER_LINE + view.screen_row;
    // The prompts and redrawing move the text position; it is put back before returning.
    TextPosition at = get_text_position();
    int option;
    // The prompt procedure wipes the line on every answer; Help puts it
    // straight back, so the line stays up while the help page is shown.
    while ((option = result_of(ESCAPE_KEYS, ask_prompt(ESCAPE_LINE))) == OPT_HELP) {
        write_on_prompt_row(1, ESCAPE_LINE.text);
        show_help(view);
    }
    int result = MENU_STAY;
    switch (option) {
        case OPT_CHANGE_NUMBER:
            change_number(index, line);
            break;
        case OPT_PRINT:
            print_choice(index);
            break;
        case OPT_FILE:
            result = file_choice();
            break;
        case OPT_QUIT:
            result = quit_choice();
            break;
        default:
            break;  // Cancel: the prompt procedure has wiped the line
    }
    set_text_position(at.row, at.col);
    return result;
}

// Gives the choice unconfirmed; file_choice asks for the confirmation.
int file_menu() {
    return result_of(FILE_KEYS, ask_prompt(FILE_LINE));
}

int print_menu() {
    return result_of(PRINT_KEYS, ask_prompt(PRINT_LINE));
}
