// The one clock of the program: mm/dd/yy and hh:mm:ss.
#pragma once

// Today's date and the time now, local (or as clock_fix set them).
void clock_now(char date[9], char time[9]);
// Tests fix the clock in-process; an empty date returns to the system clock.
void clock_fix(const char* date, const char* time);
