// Printer backends for tests: one that prints into memory, and an observer
// of job openings that wraps whichever backend is in use.
#pragma once
#include <string>

// Jobs go to memory instead of a spooler. A job's bytes reach
// printer_memory() when it is closed; a cancelled job leaves nothing. Text
// flushed while no job is open goes straight to memory.
void printer_use_memory();
// Everything the memory printer has printed since printer_use_memory.
std::string printer_memory();
// The next `count` job openings in memory fail, as with no printer.
void printer_memory_fail_opens(int count);

// Calls observer before every attempt to open a job on the backend in use,
// with the attempt's number counted from 1 since this call.
void printer_on_open(void (*observer)(int attempt));
