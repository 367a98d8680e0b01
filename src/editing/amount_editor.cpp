#include "editing/amount_editor.h"

#include <cstdio>
#include <cstring>

#include "console/console.h"
#include "prompt/edit_result.h"
#include "prompt/prompts.h"
#include "register/register.h"
#include "screen/layout.h"
#include "screen/screen.h"

namespace {

// Until the program sets the hook, Escape leaves the row as it is.
int no_escape_menu() {
    return MENU_STAY;
}

}  // namespace

// Called through without a null check, so it must always point to a function; what it returns
// becomes the pending code of the field or row that was being edited.
int (*escape_menu_hook)() = no_escape_menu;

namespace {

constexpr int DOLLAR_PLACES = 7;
constexpr int CENTS_PLACES = 2;
// The largest number DOLLAR_PLACES digits can show. The two must change together, along with the
// column offsets and the printf widths that assume seven places.
constexpr uint32_t MAX_FIELD_DOLLARS = 9999999;

// Keys that end or change the row editors besides digits.
constexpr int KEY_EXTENDED = 0;

// Set while the initial balance of a new account is typed: no help, no
// Escape menu, no cursor keys, in both fields.
bool first_run_mode = false;

// Where the next cents digit goes: over the tens, over the units, or in from the right. From "00",
// typing 4, 5, 6 gives "40", "45", "56".
enum CentsState { CENTS_FIRST, CENTS_SECOND, CENTS_SHIFT };

bool is_sign_key(int key) {
    return key == '+' || key == '=' || key == '-' || key == '*';
}
// '=' counts as plus and '*' as minus, so this is meaningful only for keys that is_sign_key
// accepts.
char sign_of_key(int key) {
    return key == '+' || key == '=' ? '+' : '-';
}

void show_highlighted_at(int row, int col, const char* text, int back_col) {
    set_text_position(row, col);
    write_highlighted(text);
    set_text_position(row, back_col);
}

void show_sign(int row, int sign_col, char sign, int back_col) {
    const char text[2] = {sign, '\0'};
    show_highlighted_at(row, sign_col, text, back_col);
}

// The space bar: ' ' becomes 'X', 'O' becomes ' ' only after the warning,
// 'X' (or anything else) becomes ' '. Returns true when the mark changed.
bool toggle_mark(int index) {
    // A reference into the register itself: the new mark is there immediately, while the balances
    // wait until the editor returns from its key loop.
    char& mark = reg.slots[index].mark;
    if (mark == ' ') {
        mark = 'X';
        return true;
    }
    if (mark == 'O') {
        // Any answer but 'y' keeps the 'O'.
        if (ask_unmark_verified() != 'y') return false;
        mark = ' ';
        return true;
    }
    mark = ' ';
    return true;
}

// Set when the balances took a mark change of the row being edited before
// the row was left (the Escape menu was opened): the row's balances below
// are then redrawn when it is left, whatever the mark is by then.
bool mark_settled = false;

// The row's balance and every later one as its mark now says.
void settle_mark(int index) {
    Entry& e = reg.slots[index];
    if (index == 0)
        e.balance = e.mark != ' ' ? e.amount : make_money('+', 0, 0);
    else if (e.mark == ' ')
        e.balance = reg.slots[index - 1].balance;
    else
        accumulate_row(BALANCE_COLUMN, index);
    apply_mark_change(index);
}

// Escape in the initial-balance box: abandon the new account after a yes.
int first_run_escape() {
    return ask_are_you_sure() == 'y' ? MENU_QUIT : MENU_STAY;
}

// Escape: a mark changed on the row counts in the balances before the menu
// opens, so that a report printed from it (as a save or a quit) sees it.
int open_menu_settled(int index, bool& mark_toggled) {
    if (first_run_mode) return first_run_escape();
    if (mark_toggled) {
        settle_mark(index);
        mark_toggled = false;
        mark_settled = true;
    }
    return escape_menu_hook();
}

// Completing with Enter (check) or a sign key, with the confirmation when
// it is on. Returns true when the amount is accepted; on 'n' the stored
// sign comes back.
bool complete_with(int key, int index, char& pending_sign, bool& row_is_check, int row,
                   int sign_col, int back_col) {
    bool check = key == CODE_ENTER;
    pending_sign = check ? '-' : sign_of_key(key);
    row_is_check = check;
    // Drawn before the question, so the user confirms with the new sign in view.
    show_sign(row, sign_col, pending_sign, back_col);
    if (confirm_entry == 1 && ask_are_you_sure() == 'n') {
        // The register still holds the old amount here, which is why the sign can be taken back
        // from it. The typed digits are kept and editing goes on.
        pending_sign = reg.slots[index].amount.sign;
        row_is_check = true;
        return false;
    }
    return true;
}

// Skips the leading blanks and reads at most seven digits, so the value cannot overflow; an
// all-blank field is 0.
uint32_t dollars_value(const char* dollars_text) {
    uint32_t value = 0;
    int i = 0;
    while (i < DOLLAR_PLACES && dollars_text[i] == ' ') ++i;
    for (; i < DOLLAR_PLACES && dollars_text[i] >= '0' && dollars_text[i] <= '9'; ++i)
        value = value * 10 + static_cast<uint32_t>(dollars_text[i] - '0');
    return value;
}

// Needs a digit in both places, which the cents field keeps by filling with '0' and not with
// blanks.
uint16_t cents_value(const char* cents_text) {
    return static_cast<uint16_t>((cents_text[0] - '0') * 10 + (cents_text[1] - '0'));
}

// Working fields of one call.
struct AmountField {
    char dollars_text[DOLLAR_PLACES + 1];
    char cents_text[CENTS_PLACES + 1];
    char pending_sign;
    // A stored amount with more dollar digits than the field holds keeps
    // them until the dollars are edited: the field shows only the last seven.
    uint32_t stored_dollars;
    bool dollars_as_stored;
    bool row_is_check;
    // Flips with each change of the mark, so an 'X' set and taken off again counts as no change.
    bool mark_toggled;
    // The loop runs while this is above FIELD_ENDED_AT; afterwards it tells why the field ended.
    int pending;
};

void load_field(AmountField& f, const Money& amount) {
    f.stored_dollars = amount.dollars;
    f.dollars_as_stored = amount.dollars > MAX_FIELD_DOLLARS;
    if (amount.dollars == 0) {
        std::memset(f.dollars_text, ' ', DOLLAR_PLACES);
    } else {
        // More digits, read from a file: the last seven, as if typed.
        unsigned long last_seven = amount.dollars % (MAX_FIELD_DOLLARS + 1);
        if (f.dollars_as_stored)
            std::snprintf(f.dollars_text, sizeof f.dollars_text, "%07lu", last_seven);
        else
            std::snprintf(f.dollars_text, sizeof f.dollars_text, "%7lu", last_seven);
    }
    f.dollars_text[DOLLAR_PLACES] = '\0';
    std::snprintf(f.cents_text, sizeof f.cents_text, "%2.2hu",
                  static_cast<unsigned short>(amount.cents % 100));
    f.pending_sign = amount.sign;
    f.row_is_check = true;
    f.mark_toggled = false;
    mark_settled = false;
    f.pending = FIELD_STARTED;
}

// A stored amount of more than seven dollar digits is edited from the
// digits typed alone: the field starts empty, and the leading digits the
// row showed left of it go, so that the row shows what is stored.
void start_from_typed_digits(AmountField& f, int r, int x) {
    if (!f.dollars_as_stored) return;
    f.dollars_as_stored = false;
    blank_digits(f.dollars_text, DOLLAR_PLACES);
    show_highlighted_at(r, x - 11, "     ", x);
}

void clear_amount(AmountField& f, int r, int x) {
    start_from_typed_digits(f, r, x);
    blank_digits(f.dollars_text, DOLLAR_PLACES);
    show_highlighted_at(r, x - 6, "           ", x);
    std::strcpy(f.cents_text, "00");
    f.pending_sign = '+';
}

void delete_last_dollar_digit(AmountField& f) {
    // Once a digit is edited, the hidden leading digits of an oversized amount are given up and
    // the text alone counts.
    f.dollars_as_stored = false;
    shift_digits_right(f.dollars_text, DOLLAR_PLACES);
    f.dollars_text[0] = ' ';
}

// The key loop of the dollars field, shared by the row and opening editors.
void run_dollars_field(AmountField& f, int index, int r, int x) {
    while (f.pending > FIELD_ENDED_AT) {
        char text[16];
        std::snprintf(text, sizeof text, "%s.%s%c", f.dollars_text, f.cents_text,
                      shown(f.pending_sign));
        show_highlighted_at(r, x - 6, text, x);

        int key = read_key();
        if (key >= '0' && key <= '9') {
            start_from_typed_digits(f, r, x);
            shift_digits_left(f.dollars_text, DOLLAR_PLACES);
            f.dollars_text[DOLLAR_PLACES - 1] = static_cast<char>(key);
        } else if (key == CODE_BACKSPACE) {
            start_from_typed_digits(f, r, x);
            delete_last_dollar_digit(f);
        } else if (key == CODE_CTRL_BACKSPACE) {
            clear_amount(f, r, x);
        } else if (key == '.') {
            f.pending = edit_cents(f.cents_text, f.pending_sign, r, x + 3, index, f.row_is_check,
                                   f.mark_toggled);
            if (f.pending == CENTS_CLEARED) clear_amount(f, r, x);
            // Back in the opening row, a Backspace on empty cents also takes
            // the last dollar digit.
            if (f.pending == CENTS_BACKSPACE_EMPTY && index == 0) {
                start_from_typed_digits(f, r, x);
                delete_last_dollar_digit(f);
            }
        } else if (key == CODE_ENTER || is_sign_key(key)) {
            if (complete_with(key, index, f.pending_sign, f.row_is_check, r, x + 4, x))
                f.pending = EDIT_STORED;
        } else if (key == ' ') {
            if (toggle_mark(index)) f.mark_toggled = !f.mark_toggled;
            write_mark_highlighted(reg.slots[index].mark, 7);
        } else if (key == CODE_ESCAPE) {
            f.pending = open_menu_settled(index, f.mark_toggled);
        } else if (key == '?') {
            if (!first_run_mode) f.pending = FIELD_HELP;
        } else if (key == KEY_EXTENDED) {
            if (first_run_mode) {
                read_key();
            } else {
                f.pending = EDIT_KEY;
            }
        } else {
            f.pending = FIELD_KEY_IGNORED;
        }
    }
    set_text_position(r, x);
}

int code_without_amount(const AmountField& f) {
    switch (f.pending) {
        case MENU_NEXT_FILE:
            return EDIT_NEXT_FILE;
        case MENU_PREVIOUS_FILE:
            return EDIT_PREVIOUS_FILE;
        case MENU_SAVE:
            return EDIT_SAVE;
        case MENU_QUIT:
            return EDIT_QUIT;
        case EDIT_KEY:
            return f.mark_toggled || mark_settled ? EDIT_KEY_MARKED : EDIT_KEY;
        default:
            return EDIT_HELP;
    }
}

Money typed_amount(const AmountField& f) {
    // An oversized amount accepted without touching its dollars keeps its full value: 12345678
    // shows as 2345678 but is stored again as 12345678, even if the cents were changed.
    uint32_t dollars = f.dollars_as_stored ? f.stored_dollars : dollars_value(f.dollars_text);
    return make_money(f.pending_sign, dollars, cents_value(f.cents_text));
}

// The Register as it was before an edit is applied, the row's mark as it
// was before the edit began: what a refused change goes back to.
Register before_change;

void remember_before_change(int index, char mark_at_start) {
    before_change = reg;
    before_change.slots[index].mark = mark_at_start;
    money_overflow = false;
}

// A change that would carry a total or balance past the largest figure is
// not applied: the row as it was is edited again, after the notice.
int edit_within_money_limit(int (*edit)(int), int index, int arg) {
    TextPosition at = get_text_position();
    for (;;) {
        int code = edit(arg);
        if (!money_overflow) return code;
        money_overflow = false;
        reg = before_change;
        // The scan code of the key that ended the edit goes with the change.
        if (code == EDIT_KEY || code == EDIT_KEY_MARKED) read_key();
        tell_total_too_large();
        highlight_row(index, at.row - FIRST_REGISTER_LINE);
        set_text_position(at.row, at.col);
    }
}

int edit_row_amount_once(int a);
int edit_opening_amount_once(int first_run);

}  // namespace

// The last place keeps its old character, so the caller must fill it afterwards.
void shift_digits_left(char* field, int n) {
    for (int i = 0; i + 1 < n; ++i) field[i] = field[i + 1];
}

void shift_digits_right(char* field, int n) {
    // Runs from the end so that no character is overwritten before it is copied. The first place
    // is left for the caller to fill.
    for (int i = n - 1; i >= 1; --i) field[i] = field[i - 1];
}

void blank_digits(char* field, int n) {
    for (int i = 0; i < n; ++i) field[i] = ' ';
}

void tell_total_too_large() {
    static const PromptLine notice = {TOTAL_TOO_LARGE_NOTICE, nullptr, false, 79, nullptr};
    ask_prompt(notice);
}

int edit_row_amount(int a) {
    return edit_within_money_limit(edit_row_amount_once, a, a);
}

int edit_opening_amount(int first_run) {
    return edit_within_money_limit(edit_opening_amount_once, 0, first_run);
}

namespace {

int edit_row_amount_once(int a) {
    TextPosition at = get_text_position();
    AmountField f;
    load_field(f, reg.slots[a].amount);
    const char mark_at_start = reg.slots[a].mark;
    run_dollars_field(f, a, at.row, at.col);
    remember_before_change(a, mark_at_start);

    Entry& e = reg.slots[a];
    if (f.pending != EDIT_STORED) {
        if (f.mark_toggled) settle_mark(a);
        return code_without_amount(f);
    }

    e.amount = typed_amount(f);
    accumulate_row(TOTAL_COLUMN, a);
    int code;
    if (e.mark != ' ') {
        accumulate_row(BALANCE_COLUMN, a);
        code = EDIT_STORED_BALANCES;
    } else {
        e.balance = reg.slots[a - 1].balance;
        code = f.mark_toggled || mark_settled ? EDIT_STORED_BALANCES : EDIT_STORED;
    }
    if (a == reg.entry_count) {
        ready_next_row(a, f.row_is_check);
    } else if (apply_row_change(a, f.row_is_check)) {
        code = with_numbers_below(code);
    }
    return code;
}

int edit_opening_amount_once(int first_run) {
    TextPosition at = get_text_position();
    AmountField f;
    load_field(f, reg.slots[0].amount);
    const char mark_at_start = reg.slots[0].mark;
    first_run_mode = first_run == 1;
    run_dollars_field(f, 0, at.row, at.col);
    first_run_mode = false;
    remember_before_change(0, mark_at_start);

    Entry& e = reg.slots[0];
    const Money zero = make_money('+', 0, 0);
    if (f.pending != EDIT_STORED) {
        if (f.mark_toggled) settle_mark(0);
        return code_without_amount(f);
    }

    // Row 0 is never a check.
    e.amount = typed_amount(f);
    e.total = e.amount;
    int code;
    if (e.mark != ' ') {
        e.balance = e.amount;
        code = EDIT_STORED_BALANCES;
    } else {
        e.balance = zero;
        code = f.mark_toggled || mark_settled ? EDIT_STORED_BALANCES : EDIT_STORED;
    }
    if (reg.entry_count == 0) {
        ready_next_row(0, false);
    } else if (apply_row_change(0, false)) {
        code = with_numbers_below(code);
    }
    return code;
}

}  // namespace

// Nothing can be edited here: other keys are ignored until an extended key, Escape or '?' ends the
// wait. The scan code of an extended key stays unread.
int view_carry_over_row(int) {
    int pending = FIELD_STARTED;
    while (pending > FIELD_ENDED_AT) {
        int key = read_key();
        if (key == KEY_EXTENDED) {
            pending = EDIT_KEY;
        } else if (key == CODE_ESCAPE) {
            pending = escape_menu_hook();
        } else if (key == '?') {
            pending = FIELD_HELP;
        } else {
            pending = FIELD_KEY_IGNORED;
        }
    }
    switch (pending) {
        case MENU_QUIT:
            return EDIT_QUIT;
        case MENU_SAVE:
            return EDIT_SAVE;
        case MENU_PREVIOUS_FILE:
            return EDIT_PREVIOUS_FILE;
        case MENU_NEXT_FILE:
            return EDIT_NEXT_FILE;
        case EDIT_KEY:
            return EDIT_KEY;
        default:
            return EDIT_HELP;
    }
}

namespace {

// A digit typed in the cents field: the first place, the second, then each
// further digit shifts in from the right.
void type_cents_digit(char cents_text[3], CentsState& state, char digit) {
    if (state == CENTS_FIRST) {
        cents_text[0] = digit;
        state = CENTS_SECOND;
    } else if (state == CENTS_SECOND) {
        cents_text[1] = digit;
        state = CENTS_SHIFT;
    } else {
        shift_digits_left(cents_text, CENTS_PLACES);
        cents_text[1] = digit;
    }
}

// Backspace in the cents field: the last digit out; false when the cents
// are 00 already, which leaves the field.
bool erase_cents_digit(char cents_text[3], CentsState& state) {
    if (cents_value(cents_text) == 0) return false;
    shift_digits_right(cents_text, CENTS_PLACES);
    cents_text[0] = '0';
    state = std::strcmp(cents_text, "00") == 0 ? CENTS_FIRST : CENTS_SHIFT;
    return true;
}

}  // namespace

int edit_cents(char cents_text[3], char& pending_sign, int r, int xc, int index, bool& row_is_check,
               bool& mark_toggled) {
    CentsState state = std::strcmp(cents_text, "00") == 0 ? CENTS_FIRST : CENTS_SHIFT;
    pending_sign = reg.slots[index].amount.sign;
    row_is_check = true;
    int pending = CENTS_STARTED;
    while (pending > 0) {
        char text[8];
        std::snprintf(text, sizeof text, "%s%c", cents_text, shown(pending_sign));
        int cursor_col = state == CENTS_FIRST ? xc - 1 : xc;
        show_highlighted_at(r, xc - 1, text, cursor_col);

        int key = read_key();
        if (key >= '0' && key <= '9') {
            type_cents_digit(cents_text, state, static_cast<char>(key));
        } else if (key == CODE_BACKSPACE) {
            if (!erase_cents_digit(cents_text, state)) pending = CENTS_BACKSPACE_EMPTY;
        } else if (key == '.') {
            pending = CENTS_LEFT;
        } else if (key == CODE_CTRL_BACKSPACE) {
            pending = CENTS_CLEARED;
        } else if (key == CODE_ENTER || is_sign_key(key)) {
            if (complete_with(key, index, pending_sign, row_is_check, r, xc + 1, xc))
                pending = EDIT_STORED;
        } else if (key == ' ') {
            if (toggle_mark(index)) mark_toggled = !mark_toggled;
            write_mark_highlighted(reg.slots[index].mark, cursor_col == xc - 1 ? 9 : 10);
        } else if (key == CODE_ESCAPE) {
            pending = open_menu_settled(index, mark_toggled);
        } else if (key == '?') {
            if (!first_run_mode) pending = FIELD_HELP;
        } else if (key == KEY_EXTENDED) {
            if (first_run_mode) {
                read_key();
            } else {
                pending = EDIT_KEY;
            }
        } else {
            pending = FIELD_KEY_IGNORED;
        }
    }
    return pending;
}
