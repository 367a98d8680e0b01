// STUB: placeholder until this module is written; replaced by its owner.
#include "print/printer.h"

void printer_write(const char*, ...) {}
void printer_flush() {}
bool printer_error() { return true; }
void printer_use_memory() {}
std::string printer_memory() { return {}; }
void printer_open_job() {}
void printer_close_job() {}
