// STUB: placeholder until this module is written; replaced by its owner.
#include "files/save.h"

void stamp_save_time() {}
void save_account_file(const char*, const char*, const char*) {}
void save_and_update_series(const char*, const char*, const char*) {}
bool write_file_durably(const char*, const char*, unsigned long) { return false; }
bool file_exists(const char*) { return false; }
