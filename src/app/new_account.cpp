#include "app/new_account.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "console/clock.h"
#include "console/console.h"
#include "editing/amount_editor.h"
#include "editing/check_number.h"
#include "files/account_file.h"
#include "files/save.h"
#include "prompt/edit_result.h"
#include "register/register.h"

namespace {

std::string repeat(char c, int n) {
    return std::string(static_cast<size_t>(n), c);
}

// One row of a double-line box: its left piece, `inner` fill cells, its right piece.
std::string box_row(char left, char fill, char right, int inner) {
    return left + repeat(fill, inner) + right;
}

// A text line inside a box, padded with blanks to the inner width.
std::string box_text(const std::string& text, int inner) {
    std::string line = text.substr(0, static_cast<size_t>(inner));
    line.resize(static_cast<size_t>(inner), ' ');
    return BOX_DV + line + BOX_DV;
}

void write_row(int indent, const std::string& row) {
    write_formatted("%s%s\n", repeat(' ', indent).c_str(), row.c_str());
}

[[noreturn]] void abandon(int status) {
    show_thank_you();
    end_process(status);
}

}  // namespace

void show_initiation_screen(char* last_date, char* last_time) {
    clock_now(last_date, last_time);
    clear_screen(CLEAR_WHOLE_SCREEN);

    constexpr int TITLE_INNER = 43;
    write_row(16, box_row(BOX_DTL, BOX_DH, BOX_DTR, TITLE_INNER));
    write_formatted("%s%c%s%c%s\n", repeat(BOX_DH, 16).c_str(), BOX_DT_LEFT,
                    "  Marvolentique Check Balancer Initiation  ", BOX_DT_RIGHT,
                    repeat(BOX_DH, 17).c_str());
    write_row(16, box_row(BOX_DBL, BOX_DH, BOX_DBR, TITLE_INNER));
    write_formatted("\n\n");

    constexpr int INNER = 58;
    char dated[80];
    std::snprintf(dated, sizeof dated, "   Today's Date: %s    The current time: %s   ", last_date,
                  last_time);
    write_row(8, box_row(BOX_DTL, BOX_DH, BOX_DTR, INNER));
    write_row(8, box_text(dated, INNER));
    write_row(8, box_row(BOX_DT_RIGHT, BOX_DH, BOX_DT_LEFT, INNER));
    write_row(8, box_text(" These are the computer's system date and time.  If these", INNER));
    write_row(8, box_text(" are incorrect, you should reset your computer's clock.", INNER));
    write_row(8, box_text(" This will be the date & time of the last balance check.", INNER));
    write_row(8, box_row(BOX_DBL, BOX_DH, BOX_DBR, INNER));
}

void show_starting_number_box() {
    constexpr int INNER = 60;
    set_text_position(14, 1);
    write_row(7, box_row(BOX_DTL, BOX_DH, BOX_DTR, INNER));
    write_row(7, box_text("      Please enter the starting check number:", INNER));
    write_row(7, box_row(BOX_DT_RIGHT, BOX_DH, BOX_DT_LEFT, INNER));
    write_row(7, box_text(" WARNING! Maximum six digits may be used for check numbers.", INNER));
    write_row(7, box_row(BOX_DBL, BOX_DH, BOX_DBR, INNER));
    clear_number_field(15, 59);
}

void show_opening_balance_box() {
    constexpr int INNER = 35;
    constexpr int CELL = 17;
    set_text_position(20, 1);
    write_row(21, box_row(BOX_DTL, BOX_DH, BOX_DTR, INNER));
    write_row(21, box_text(" Please enter the initial balance.", INNER));
    write_row(
        21, BOX_DT_RIGHT + repeat(BOX_DH, CELL) + BOX_DT_DOWN + repeat(BOX_DH, CELL) + BOX_DT_LEFT);
    write_row(21,
              std::string(1, BOX_DV) + "  Verified: [ ]  " + BOX_DV + "  $ 1234567.89+  " + BOX_DV);
    // No line end after the last row: the cursor is placed below anyway.
    write_formatted(
        "%s%s", repeat(' ', 21).c_str(),
        (BOX_DBL + repeat(BOX_DH, CELL) + BOX_DT_UP + repeat(BOX_DH, CELL) + BOX_DBR).c_str());

    // The check box shows as a highlighted cell; write_text takes the current colours.
    set_text_position(23, 36);
    int text = set_text_color(COLOR_BLACK_PC);
    int background = set_background_color(COLOR_LIGHT_GREY_PC);
    write_text(" ");
    set_text_color(text);
    set_background_color(background);
    set_text_position(23, 51);
}

void show_thank_you() {
    constexpr int INNER = 22;
    clear_screen(CLEAR_WHOLE_SCREEN);
    write_formatted("\n\n\n\n\n\n\n");
    write_row(28, box_row(BOX_DTL, BOX_DH, BOX_DTR, INNER));
    // Row 9 fills all 80 columns; the wrap itself moves on to row 10.
    write_formatted("%s%c%s%c%s", repeat(BOX_DH, 28).c_str(), BOX_DT_LEFT, "      Thank You!      ",
                    BOX_DT_RIGHT, repeat(BOX_DH, 28).c_str());
    write_formatted("%s%s\n\n\n\n\n\n\n", repeat(' ', 28).c_str(),
                    box_row(BOX_DBL, BOX_DH, BOX_DBR, INNER).c_str());
}

void create_new_account(const char* name) {
    std::snprintf(reg.next_file, sizeof reg.next_file, "%s", name);
    std::snprintf(reg.prev_file, sizeof reg.prev_file, "%s", name);
    std::snprintf(reg.version, sizeof reg.version, "%s", "2.00");
    for (int i = 0; i < 3; ++i) reg.slots[i].comment[0] = '\0';

    // Created before anything is asked, so a disk that refuses the file is told at
    // once, and removed again: an empty file left by a run that ends mid-dialogue
    // (a closed terminal) would stop the next start as spurious. The complete
    // file is written at the end. O_EXCL: an existing file is never emptied.
    int fd = open(name, O_RDWR | O_CREAT | O_EXCL, 0666);
    if (fd < 0) exit_with_status(EXIT_CANNOT_CREATE_ACCOUNT, name);
    close(fd);
    unlink(name);

    show_initiation_screen(reg.last_date, reg.last_time);
    show_starting_number_box();
    uint16_t first_number = enter_check_number();
    if (first_number == 0) abandon(EXIT_CANCELLED_AT_NUMBER);

    show_opening_balance_box();
    reg.slots[0].number = first_number;
    reg.slots[0].mark = ' ';
    if (edit_opening_amount(1) == EDIT_QUIT) abandon(EXIT_CANCELLED_AT_BALANCE);

    reg.entry_count = 1;

    // Slots 0 and 1 with the marks as they stand: a new file always holds both rows,
    // whatever last_row says for the file the program started with.
    std::string text = format_account_text(1);

    // All or nothing: the complete file appears, or none does.
    if (!write_file_durably(name, text.data(), text.size())) {
        exit_with_status(EXIT_CANNOT_CREATE_ACCOUNT, name);
    }
}
