// The printer stream: formatted writes, flush and an error state.
#pragma once
#include <string>

// Text is held back until printer_flush (or printer_close_job).
void printer_write(const char* format, ...) __attribute__((format(printf, 1, 2)));
void printer_flush();
// Set when a job could not be opened or text could not be passed on; only
// printer_open_job clears it.
bool printer_error();

// Test double: jobs go to memory instead of CUPS. A job's bytes reach
// printer_memory() when it is closed; a cancelled job leaves nothing.
// Text flushed while no job is open goes straight to memory.
void printer_use_memory();
std::string printer_memory();
// The next `count` job openings in memory fail, as with no printer.
void printer_memory_fail_opens(int count);
// Back to CUPS, as at start.
void printer_use_cups();

// Starts a fresh job on the default CUPS destination, document format
// text/plain. Clears the error state, then sets it when there is no
// destination, the server cannot be reached, the queue does not accept
// jobs, or the job cannot be started.
void printer_open_job();
// Sends what is held back and finishes the job.
void printer_close_job();
// Abandons the job: nothing of it is printed.
void printer_cancel_job();

// Tests: called before every attempt to open a job, with the attempt's
// number counted from 1 since printer_use_memory or the start.
void printer_on_open(void (*observer)(int attempt));
