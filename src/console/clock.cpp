// The one clock of the program.
#include "console/clock.h"

#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

// Hands out the date and time as two 8-character strings, from the system clock until clock_fix
// stores a pair that clock_now copies instead.
bool fixed = false;
char fixed_date[9];
char fixed_time[9];

void copy8(char out[9], const char* in) {
    std::snprintf(out, 9, "%s", in ? in : "");
}

}  // namespace

void clock_now(char date[9], char time[9]) {
    if (fixed) {
        std::memcpy(date, fixed_date, 9);
        std::memcpy(time, fixed_time, 9);
        return;
    }
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(date, 9, "%m/%d/%y", &local);
    std::strftime(time, 9, "%H:%M:%S", &local);
}

void clock_fix(const char* date, const char* time) {
    // A null date counts as empty, so either one returns to the system clock.
    fixed = date && *date;
    copy8(fixed_date, date);
    copy8(fixed_time, time);
}
