// The print job: account summary and paged register listing.
#pragma once

void print_report(int start);
int print_account_summary(int start);
void print_register_listing(int start, int summary_lines);
void print_listing_heading();
int find_low_entry(int start, int column);
int find_high_entry(int start, int column);
int compare_money(int a, int b, int column);
