// STUB: placeholder until this module is written; replaced by its owner.
#include "files/convert_v1.h"

char ask_convert_version1() { return 'N'; }
void convert_version1_file(const std::string&, const char*) {}
