// STUB: placeholder until this module is written; replaced by its owner.
#include "files/account_file.h"
#include "console/console.h"

void load_account_file(const char* name) { fatal_exit(EXIT_OPEN_FOR_ACCOUNT, "\n\nCould not open file %s for account.  Please check file.", name); }
int parse_account_text(const std::string&, size_t*) { return EXIT_HEADER_LINE_1; }
std::string format_account_text() { return {}; }
void mark_saved_rows() {}
