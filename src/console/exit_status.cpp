/*
 * Expands TALVENO_EXIT_STATUSES into a table and searches it to choose how a run ends.
 */
#include "console/exit_status.h"

#include "console/console.h"

namespace {

struct StatusMessage {
    int status;
    const char* message;
};

const StatusMessage MESSAGES[] = {
#define TALVENO_EXIT_MESSAGE(name, number, message) {name, message},
    TALVENO_EXIT_STATUSES(TALVENO_EXIT_MESSAGE)
#undef TALVENO_EXIT_MESSAGE
};

}  // namespace

const char* exit_message(int status) {
    for (const StatusMessage& m : MESSAGES)
        if (m.status == status) return m.message;
    // Null stands both for a status not in the table and for one listed without a fixed text.
    return nullptr;
}

void exit_with_status(int status, const char* file) {
    const char* message = exit_message(status);
    if (message == nullptr) end_process(status);
    // A message without %s ignores the extra argument.
    fatal_exit(status, message, file != nullptr ? file : "");
}
