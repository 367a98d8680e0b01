// STUB: placeholder until this module is written; replaced by its owner.
#include "print/report.h"

void print_report(int) {}
int print_account_summary(int) { return -27; }
void print_register_listing(int, int) {}
void print_listing_heading() {}
int find_low_entry(int start, int) { return start; }
int find_high_entry(int start, int) { return start; }
int compare_money(int, int, int) { return 0; }
