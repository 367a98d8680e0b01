#include "app/save_notice.h"

#include <cstdio>
#include <cstring>

#include "console/console.h"
#include "console/plain_text.h"
#include "files/account_file.h"
#include "files/save.h"
#include "prompt/prompts.h"

bool last_save_failed = false;
int last_save_status = 0;

namespace {

constexpr int PROMPT_WIDTH = 79;
const char* const MSG_UNFINISHED =
    "\n\nFile %s could not be put in place (%s); the save will be finished at the next "
    "start.  Please check disk.";

// A name from a file (a damaged link) is shown as the grid can show it.
void tell(const char* text) {
    static char line[PROMPT_WIDTH + 1];
    std::snprintf(line, sizeof line, "%s", plain_text(text, PLAIN_FOR_GRID).c_str());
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
            fatal_exit(EXIT_CANNOT_SAVE, MSG_UNFINISHED, file, write_problem_reason());
        default:
            last_save_failed = true;
            last_save_status = EXIT_CANNOT_SAVE;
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
