#include "app/save_notice.h"

#include <cstdio>
#include <cstring>

#include "console/console.h"
#include "files/account_file.h"
#include "files/save.h"
#include "menus/prompts.h"

bool last_save_failed = false;
int last_save_status = 0;

namespace {

constexpr int PROMPT_WIDTH = 79;
const char* const MSG_UNFINISHED =
    "\n\nFile %s could not be put in place (%s); the save will be finished at the next "
    "start.  Please check disk.";

// Characters below a blank (a damaged name) are shown as '?'.
void tell(const char* text) {
    static char line[PROMPT_WIDTH + 1];
    std::strncpy(line, text, PROMPT_WIDTH);
    line[PROMPT_WIDTH] = '\0';
    for (char* c = line; *c; ++c)
        if (static_cast<unsigned char>(*c) < 32) *c = '?';
    ask_prompt(PromptLine{line, nullptr, false, PROMPT_WIDTH, nullptr});
}

}  // namespace

void report_save_result(int result) {
    char text[160];
    const char* file = write_problem.file.c_str();
    switch (result) {
        case SAVE_OK:
            last_save_failed = false;
            return;
        case SAVE_NOT_DURABLE:
            last_save_failed = false;
            std::snprintf(text, sizeof text,
                          "  %.12s saved, but the save may not be durable.  Press any key.", file);
            break;
        case SAVE_UNFINISHED:
            // The whole change is in the intent record, but the disk is a mix
            // of before and after until the next start finishes it: going on
            // would show, and save again, a series that is neither. Nothing
            // typed is lost by ending here.
            fatal_exit(EXIT_SAVE_CREATE, MSG_UNFINISHED, file, write_problem_reason());
        default:
            last_save_failed = true;
            last_save_status = EXIT_SAVE_CREATE;
            if (series_refusal.status != 0) {
                // The series refused it: the file in the way is told, nothing was written.
                last_save_status = series_refusal.status;
                std::snprintf(text, sizeof text, "  Not saved: %.12s: %.35s.  Press any key.", file,
                              series_refusal.reason);
                break;
            }
            std::snprintf(text, sizeof text, "  Not saved: %.12s: %.30s.  Press any key.", file,
                          write_problem_reason());
            break;
    }
    tell(text);
}

int quit_status() {
    return last_save_failed ? last_save_status : 0;
}
