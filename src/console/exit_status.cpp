#include "console/exit_status.h"

#include "console/console.h"

const char* exit_message(int status) {
    switch (status) {
#define TALVENO_EXIT_MESSAGE(name, number, message) \
    case name:                                      \
        return message;
        TALVENO_EXIT_STATUSES(TALVENO_EXIT_MESSAGE)
#undef TALVENO_EXIT_MESSAGE
    }
    return nullptr;
}

void exit_with_status(int status, const char* file) {
    const char* message = exit_message(status);
    if (message == nullptr) end_process(status);
    fatal_exit(status, message, file != nullptr ? file : "");
}
