// STUB: placeholder until this module is written; replaced by its owner.
#include "console/clock.h"
#include <cstring>

void clock_now(char date[9], char time[9]) { std::strcpy(date, "01/01/90"); std::strcpy(time, "00:00:00"); }
void clock_fix(const char*, const char*) {}
