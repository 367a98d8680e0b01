/*
 * Shows the title box, waits for a key and, when that key is '?', replaces the box with a page on
 * how to use the program. The page is a table of text pieces, written in order, with a flag that
 * picks highlighted or plain output. Both screens clear everything first and leave the cursor on
 * PROMPT_ROW for the key. Neither puts back what it erased, so the caller has to draw whatever
 * comes next.
 */
#include "app/help.h"

#include "console/console.h"
#include "menus/help_pages.h"
#include "screen/layout.h"
#include "screen/screen.h"

namespace {

// The general page: its headings are highlighted, the rest is plain.
struct HelpPiece {
    bool heading;
    const char* text;
};

// No line end is added between pieces: a heading's line goes on until the plain piece after it
// supplies "\n", which is why the first heading shares its line with a sentence.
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

// The edge is 78 columns wide: one end at index 0, fill at 1 to 76, the other end at 77, the
// terminator at 78.
void write_rule(char left, char right) {
    char line[79];
    line[0] = left;
    for (int i = 1; i <= 76; ++i) line[i] = BOX_DH;
    line[77] = right;
    line[78] = '\0';
    write_formatted("%s\n", line);
}

}  // namespace

void show_title_screen() {
    clear_screen(CLEAR_WHOLE_SCREEN);
    set_text_position(6, 1);
    write_rule(BOX_DTL, BOX_DTR);
    // The pads keep the right bar under the corner: 14 + 49 + 13 = 76 inner columns, so a longer
    // text needs smaller pads.
    write_formatted("%c%14s%s%13s%c\n", BOX_DV, "",
                    "TALVENO - Marvolentique Checking Account Balancer", "", BOX_DV);
    write_formatted("%c%13s%-63s%c\n", BOX_DV, "", "Version 2.0.", BOX_DV);
    write_rule(BOX_DT_RIGHT, BOX_DT_LEFT);
    write_formatted("%c%16s%s%14s%c\n", BOX_DV, "",
                    "Press ? for Help, any other key to continue...", "", BOX_DV);
    write_rule(BOX_DBL, BOX_DBR);
    set_text_position(PROMPT_ROW, 1);

    int key = read_key();
    // After a 0 a second value is read and dropped; left unread, it would reach the next reader as
    // input.
    if (key == 0) {
        read_key();
    } else if (key == '?') {
        show_general_help();
    }
    write_on_prompt_row(34, "Please wait...");
    set_text_position(PROMPT_ROW, 1);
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
    set_text_position(PROMPT_ROW, 1);
    wait_for_key();
    // Only the cursor goes back; the help text stays on the screen.
    set_text_position(saved.row, saved.col);
}
