/*
 * Shows one of two fixed help texts over the register area until a key is pressed. The two show
 * functions differ only in the text they hand to one shared routine, which narrows the text
 * window, writes the page, waits, and widens the window to the whole screen again. The accessors
 * return the same constant texts without touching the screen.
 */
#include "menus/help_pages.h"

#include "console/console.h"
#include "screen/layout.h"

namespace {

// 18 lines for the 18 rows of the register area; the last has no line end,
// so the area never scrolls.
const char* const ENTERING_HELP =
    "Entering: 1) Turn ON the numeric keypad (NumLock on).\n"
    "          2) Type numbers on the keypad to get the dollar amount.\n"
    "          3) The decimal \".\" switches between dollars and cents.\n"
    "          4) Backspace deletes digits, Control-backspace blanks the entry.\n"
    "          5) Complete the amount by hitting:\n"
    "             \"+\" or \"=\" for a positive deposit,\n"
    "             \"-\" or \"*\" for a cash withdrawal (no check number), or\n"
    "             \"<return>\" for a check (with check number).\n"
    "Movement: 1) Turn OFF the numeric keypad.\n"
    "          2) Move with the cursor keys (up, down, PgUp, PgDn, Home, End).\n"
    "          3) Enter the new dollar amount.\n"
    "Check #:  Check numbers may be adjusted with the left cursor key.\n"
    "Comment:  Comments may be inserted with the right cursor key.\n"
    "Balance:  Press <space bar> to mark amount as matched with bank statement.\n"
    "Special:  F10 alternates forcing confirmation upon entering an amount.\n"
    "          F9 alternates showing running balances and comments.\n"
    "          The Escape key (\"Esc\") gives a special menu: Change check number,\n"
    "          File sub-menu, Print sub-menu, Quit.";

// 17 lines: one paragraph per option of the Escape menu.
const char* const MENU_HELP =
    "(1) Change Number: Changes the check number of the highlighted entry; the\n"
    "                   left cursor key does the same.\n"
    "\n"
    "(2) Print: A sub-menu for printing information about the account: the\n"
    "           register listing and the account summary.\n"
    "\n"
    "(3) File: A sub-menu for managing the account files: move to different\n"
    "          files, or save the current file.\n"
    "\n"
    "(4) Quit: Exits TALVENO.  You are first asked whether you are sure, then\n"
    "          whether to save the file.\n"
    "\n"
    "(?) Help: TALVENO supports context-sensitive help, as now.  Any key\n"
    "          returns to the menu.\n"
    "\n"
    "(0) Cancel: Leaves the menu without any action, back to the normal\n"
    "            mode.";

// The cursor is saved before the window changes and put back only after the full-screen window is
// set, so the saved row and column are not taken relative to the area. The window always ends at
// full size, so a caller that used a smaller one must set it again.
void show_area_page(const char* page) {
    TextPosition saved = get_text_position();
    set_text_window(FIRST_REGISTER_LINE, AREA_LEFT, LAST_REGISTER_LINE, AREA_RIGHT);
    clear_screen(CLEAR_WINDOW);
    write_text(page);
    // Positions here count from the window's corner, so last minus first plus one is its bottom
    // row, 18 for the 18-row area.
    set_text_position(LAST_REGISTER_LINE - FIRST_REGISTER_LINE + 1, 1);
    wait_for_key();
    set_text_window(1, 1, SCREEN_ROWS, SCREEN_COLS);
    set_text_position(saved.row, saved.col);
}

}  // namespace

void wait_for_key() {
    // An ordinary key takes one read, an extended key two; which key it was is dropped.
    if (read_key() == 0) read_key();
}

const char* help_entering_page() {
    return ENTERING_HELP;
}
const char* help_menu_page() {
    return MENU_HELP;
}

void show_entering_help() {
    show_area_page(ENTERING_HELP);
}

void show_menu_help() {
    show_area_page(MENU_HELP);
}
