// STUB: placeholder until this module is written; replaced by its owner.
#include "console/headless.h"

void headless_reset() {}
void headless_push_keys(const std::vector<int>&) {}
void headless_type(const std::string&) {}
int headless_keys_left() { return 0; }
std::string headless_row(int) { return std::string(80, 32); }
std::string headless_screen() { return {}; }
std::string headless_screen_ascii() { return {}; }
void headless_dump_on_exit(const std::string&) {}
