// The printer stream: formatted writes, flush and an error state.
#pragma once
#include <string>

void printer_write(const char* format, ...) __attribute__((format(printf, 1, 2)));
void printer_flush();
bool printer_error();

// Test double: everything written goes to memory.
void printer_use_memory();
std::string printer_memory();
// Opens the job on the default CUPS destination (or sets the error state).
void printer_open_job();
// Finishes the job.
void printer_close_job();
