// STUB: placeholder until this module is written; replaced by its owner.
#include "files/series.h"
#include "app/main_loop.h"

int advance_entry(int& index) { ++index; return 0; }
bool ask_file_full() { return false; }
void continue_in_new_file() {}
int next_file_number() { return 1; }
