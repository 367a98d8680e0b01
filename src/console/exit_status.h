// Every exit status of the program and of its commands, once: its name, its
// number, and the message the console shows with it where there is one fixed
// text (%s: the file). A status with several causes keeps one name; the
// other texts of a cause are made where it is raised. The README's table
// lists them for users.
#pragma once

// X(name, number, message)
#define TALVENO_EXIT_STATUSES(X)                                                                   \
    X(EXIT_NORMAL, 0, nullptr)                                                                     \
    /* a companion command found differences or faults to report */                                \
    X(EXIT_DIFFERENCES, 1, nullptr)                                                                \
    /* the command line, or what a companion command was given, cannot be used */                  \
    X(EXIT_REFUSED, 2, nullptr)                                                                    \
    X(EXIT_CANNOT_OPEN_ACCOUNT, 11, "\n\nCould not open file %s for account.  Please check file.") \
    X(EXIT_CANNOT_CREATE_ACCOUNT, 12,                                                              \
      "\n\nCould not open file %s for account.  Please check disk.")                               \
    /* another run has the account, or its lock cannot be taken */                                 \
    X(EXIT_ACCOUNT_IN_USE, 13, nullptr)                                                            \
    /* an unfinished change (the intent record) that cannot be trusted or read */                  \
    X(EXIT_UNTRUSTED_CHANGE, 14, nullptr)                                                          \
    X(EXIT_CANNOT_SAVE, 16, "\n\nCould not open file %s for account.  Please check disk.")         \
    X(EXIT_BAD_SECOND_HEADER_LINE, 21,                                                             \
      "\n\nSpurious file %s exists, please delete and start over.")                                \
    X(EXIT_BAD_FIRST_HEADER_LINE, 31,                                                              \
      "\n\nSpurious file %s exists, please delete and start over.")                                \
    /* contents no file of the series can hold */                                                  \
    X(EXIT_NOT_A_SERIES_FILE, 32, "\n\nSpurious file %s exists, please delete and start over.")    \
    X(EXIT_VERSION1_DECLINED, 41, nullptr)                                                         \
    X(EXIT_CANCELLED_AT_NUMBER, 50, nullptr)                                                       \
    X(EXIT_CANCELLED_AT_BALANCE, 51, nullptr)                                                      \
    X(EXIT_TOO_MANY_RECORDS, 59, "Too many records in this file.")                                 \
    X(EXIT_SAVED_FILE_MISSING, 62, "File access error on completing save.")                        \
    X(EXIT_NEXT_FILE_MISSING, 66, "\n\nCould not open file %s for updating.  Please check disk.")  \
    X(EXIT_NO_CHECK_NUMBER, 67, "File has negative number of records??")                           \
    /* ended by a signal, at the next key wait: 128 and its number */                              \
    X(EXIT_HANGUP, 129, nullptr)                                                                   \
    X(EXIT_INTERRUPTED, 130, nullptr)                                                              \
    X(EXIT_QUIT_SIGNAL, 131, nullptr)                                                              \
    X(EXIT_TERMINATED, 143, nullptr)

enum ExitStatus : int {
#define TALVENO_EXIT_NAME(name, number, message) name = (number),
    TALVENO_EXIT_STATUSES(TALVENO_EXIT_NAME)
#undef TALVENO_EXIT_NAME
};

// The fixed message of status, or nullptr.
const char* exit_message(int status);

// Ends the run with status and its fixed message (file for its %s) through
// fatal_exit; a status without one ends through end_process.
[[noreturn]] void exit_with_status(int status, const char* file = nullptr);
