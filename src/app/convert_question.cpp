#include "app/convert_question.h"

#include <cctype>
#include <cstring>

#include "console/console.h"
#include "screen/layout.h"
#include "screen/screen.h"

namespace {

// One text line of the box: blanks, text, blanks, 76 columns in all.
struct BoxText {
    int before;
    const char* text;
    int after;
};

const BoxText BOX_TITLE = {14, "TALVENO - Marvolentique Checking Account Balancer", 13};
const BoxText BOX_TEXT[] = {
    {18, "Your account file is detected to be from", 18},
    {18, "Version 1.0 of TALVENO.  It is necessary", 18},
    {18, "to convert this single file into several", 18},
    {18, "new, smaller files.  You can still access", 17},
    {18, "these files from the \"ESCape\" menu.", 23},
};
const BoxText BOX_QUESTION = {12, "Press Y for yes to convert, N for no to not convert...", 10};

void write_rule_line(char left, char right) {
    // 79 bytes hold two corners, 76 rule characters and the closing NUL.
    char line[79];
    line[0] = left;
    std::memset(line + 1, BOX_DH, 76);
    line[77] = right;
    line[78] = '\0';
    write_formatted("%s\n", line);
}

void write_text_line(const BoxText& t) {
    // An empty string printed with a width yields that many blanks, so the title row fills 14 + 49
    // + 13 = 76 columns between the bars.
    write_formatted("%c%*s%s%*s%c\n", BOX_DV, t.before, "", t.text, t.after, "", BOX_DV);
}

}  // namespace

char ask_convert_version1() {
    clear_screen(CLEAR_WHOLE_SCREEN);
    set_text_position(6, 1);
    write_rule_line(BOX_DTL, BOX_DTR);
    write_text_line(BOX_TITLE);
    write_rule_line(BOX_DT_RIGHT, BOX_DT_LEFT);
    for (const BoxText& t : BOX_TEXT) write_text_line(t);
    write_rule_line(BOX_DT_RIGHT, BOX_DT_LEFT);
    write_text_line(BOX_QUESTION);
    write_rule_line(BOX_DBL, BOX_DBR);
    set_text_position(PROMPT_ROW, 1);

    char answer = 0;
    while (answer == 0) {
        int key = read_key();
        if (key == 0) {
            // Left unread, a scan code of 89 would pass for 'Y' on the next turn.
            read_key();  // the scan code of an extended key belongs to it
            continue;
        }
        if (key == CODE_ESCAPE) {
            answer = 'N';
        } else {
            int upper = std::toupper(key);
            if (upper == 'Y' || upper == 'N') answer = static_cast<char>(upper);
        }
    }
    write_on_prompt_row(34, "Please wait...");
    set_text_position(PROMPT_ROW, 1);
    // The terminal is otherwise brought up to date only at the next key wait,
    // after the whole conversion.
    console_show_now();
    return answer;
}
