// The printer stream: formatted writes, flush and an error state, passed on
// to a printer backend chosen at start.
#pragma once
#include <cstddef>

// What became of a finished job, as printer_watch_job found it.
enum PrintOutcome {
    PRINT_DONE,     // printed, or the printer is printing it
    PRINT_STUCK,    // the spooler holds it: a stopped queue, a held job, an unreachable printer
    PRINT_REFUSED,  // the spooler has no live job: never taken, aborted or cancelled
};

// The spooler behind the stream. Each operation reports failure by false.
struct PrinterBackend {
    // Starts a fresh job on the default printer.
    bool (*open_job)();
    // Passes text on to the open job (a backend may take text with no job).
    bool (*send)(const char* bytes, size_t size);
    // Ends the open job's document so that it can print.
    bool (*finish_job)();
    // Abandons the job, also one finished and not printed yet: nothing of
    // it is printed.
    void (*cancel_job)();
    // Waits, for a few seconds at most, until the printer takes the job
    // finished last; a PrintOutcome.
    int (*watch_job)();
    // The user has just pressed a key that sets the printer going: the
    // waits that follow, up to the next question, end within a few seconds
    // of it all together. May be nullptr.
    void (*start_waiting)();
};

// Chooses the backend; nullptr (as at start) means no printer at all.
void printer_use(const PrinterBackend* backend);
// The backend in use, or nullptr.
const PrinterBackend* printer_backend();

// Text is held back until printer_flush (or printer_close_job).
void printer_write(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Passes what is held back on to the backend now; a failure sets the error state.
void printer_flush();
// Set when a job could not be opened or text could not be passed on; only
// printer_open_job clears it.
bool printer_error();

// Starts a fresh job. Clears the error state, then sets it when the backend
// cannot start one (no printer, no server, a queue not accepting jobs).
void printer_open_job();
// Sends what is held back and finishes the job.
void printer_close_job();
// Abandons the job, open or finished and not printed yet: nothing of it is
// printed.
void printer_cancel_job();
// Waits, for a few seconds at most, until the printer takes the job closed
// last; a PrintOutcome.
int printer_watch_job();
// The user has just pressed a key that sets the printer going: the waits
// that follow, up to the next question, end within a few seconds of it.
void printer_start_waiting();
// Sends the job closed last once more as a fresh job, after the spooler
// refused it; sets the error state when that cannot be done.
void printer_resend_job();
