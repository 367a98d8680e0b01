// Printer backends for tests: one that prints into memory, and an observer
// of the calls (job openings, watches, all) that wraps whichever backend is
// in use.
#pragma once
#include <string>
#include <vector>

// Jobs go to memory instead of a spooler. A job's bytes reach
// printer_memory() when it is closed; a cancelled job, or one the watch
// reports refused, leaves nothing. Text flushed while no job is open goes
// straight to memory.
void printer_use_memory();
// Everything the memory printer has printed, or holds to print, since
// printer_use_memory.
std::string printer_memory();
// The next `count` job openings in memory fail, as with no printer.
void printer_memory_fail_opens(int count);
// What the next watches of a job report (PrintOutcome values), in order;
// after them, and by default, PRINT_DONE.
void printer_memory_watch_outcomes(const std::vector<int>& outcomes);
// Jobs the memory printer was given since printer_use_memory.
int printer_memory_jobs();

// Calls observer before every attempt to open a job on the backend in use,
// with the attempt's number counted from 1 since this call.
void printer_on_open(void (*observer)(int attempt));
// Calls observer before every watch of a job on the backend in use, with the
// watch's number counted from 1 since this call.
void printer_on_watch(void (*observer)(int watch));
// Calls observer before every call of the backend in use, with the call's
// name: "open", "send", "finish", "cancel", "watch" or "start waiting".
void printer_on_call(void (*observer)(const char* call));
