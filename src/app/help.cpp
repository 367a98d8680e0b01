#include "app/help.h"

#include "console/console.h"
#include "screen/screen.h"

namespace {

// The register area, where the two help pages of the register screen live.
constexpr int AREA_TOP = 6;
constexpr int AREA_LEFT = 2;
constexpr int AREA_BOTTOM = 23;
constexpr int AREA_RIGHT = 79;

// One key; an extended key's scan code is read with it so that it cannot
// reach whoever reads the keyboard next.
void wait_for_key() {
    if (read_key() == 0) read_key();
}

// The general page: its headings are highlighted, the rest is plain.
struct HelpPiece {
    bool heading;
    const char* text;
};

const HelpPiece GENERAL_HELP[] = {
    {true, "How to use Talveno:"},
    {false, " A guide to balancing your checkbook, the fast & easy way.\n\n"},
    {true, "The Three Goals:"},
    {false,
     "\n"
     "=> To make sure that you haven't forgotten any checks, deposits, etc.\n"
     "=> To verify the account total; e.g., that there are no arithmatic errors.\n"
     "=> To match your records with those of the bank (\"balance the account\").\n"},
    {true, "The Two Stages Process:"},
    {false,
     "\n"
     "Stage 1: Enter your transactions (checks, cash withdrawals, and deposits) into\n"
     "      TALVENO.  The first time you run TALVENO, it asks for the initial balance\n"
     "      of the account and the starting check number.  After that, just type\n"
     "      the dollar amount of each transaction and finish it with \"+\" or \"=\"\n"
     "      for a deposit, \"-\" or \"*\" for a cash withdrawal, or <return> for a\n"
     "      check.  The account total and the next check number are updated\n"
     "      automatically.\n"
     "Stage 2: When the bank statement arrives, match the amounts entered into\n"
     "      TALVENO with those on the statement by pressing the space bar on each\n"
     "      matching item, which is then marked \"X\" in the \"BAL\" column.  The\n"
     "      \"Balance\" column keeps a running total of the marked items, which\n"
     "      should match the bank's total when you are done.  Transactions may be\n"
     "      edited, inserted and deleted to put errors right.\n"
     "\n"
     "Your account is in a series of files (\"checking.001\", \"checking.002\", etc.)\n"
     // 80 columns: the cursor wraps by itself, so no line end follows.
     "with the current file called \"checking.act.\"  You may print or move among files."},
};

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

void show_area_page(const char* page) {
    TextPosition saved = get_text_position();
    set_text_window(AREA_TOP, AREA_LEFT, AREA_BOTTOM, AREA_RIGHT);
    clear_screen(CLEAR_WINDOW);
    write_text(page);
    set_text_position(AREA_BOTTOM - AREA_TOP + 1, 1);
    wait_for_key();
    set_text_window(1, 1, SCREEN_ROWS, SCREEN_COLS);
    set_text_position(saved.row, saved.col);
}

void write_rule(char left, char right) {
    char line[79];
    line[0] = left;
    for (int i = 1; i <= 76; ++i) line[i] = BOX_DH;
    line[77] = right;
    line[78] = '\0';
    write_formatted("%s\n", line);
}

}  // namespace

const char* help_entering_page() {
    return ENTERING_HELP;
}
const char* help_menu_page() {
    return MENU_HELP;
}

void show_title_screen() {
    clear_screen(CLEAR_WHOLE_SCREEN);
    set_text_position(6, 1);
    write_rule(BOX_DTL, BOX_DTR);
    write_formatted("%c%14s%s%13s%c\n", BOX_DV, "",
                    "TALVENO - Marvolentique Checking Account Balancer", "", BOX_DV);
    write_formatted("%c%13s%-63s%c\n", BOX_DV, "", "Version 2.0.", BOX_DV);
    write_rule(BOX_DT_RIGHT, BOX_DT_LEFT);
    write_formatted("%c%16s%s%14s%c\n", BOX_DV, "",
                    "Press ? for Help, any other key to continue...", "", BOX_DV);
    write_rule(BOX_DBL, BOX_DBR);
    set_text_position(25, 1);

    int key = read_key();
    if (key == 0) {
        read_key();
    } else if (key == '?') {
        show_general_help();
    }
    set_text_position(25, 34);
    write_formatted("Please wait...");
    set_text_position(25, 1);
}

void show_general_help() {
    TextPosition saved = get_text_position();
    clear_screen(CLEAR_WHOLE_SCREEN);
    set_text_position(1, 1);
    for (const HelpPiece& piece : GENERAL_HELP) {
        if (piece.heading) {
            write_highlighted(piece.text);
        } else {
            write_text(piece.text);
        }
    }
    set_text_position(25, 1);
    wait_for_key();
    set_text_position(saved.row, saved.col);
}

void show_entering_help() {
    show_area_page(ENTERING_HELP);
}

void show_menu_help() {
    show_area_page(MENU_HELP);
}
