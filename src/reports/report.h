// The print job: account summary and paged register listing.
#pragma once

// The whole job from row start on: the ready question, the summary, the
// listing, the form-feed question, then the job handed to the printer and
// watched until it takes it.
void print_report(int start);
// Checks that the printer answers, then writes the summary of rows start
// on (first and last figures, highs and lows, the last save); the lines it
// took, or a negative number when the user gave up on the printer.
int print_account_summary(int start);
// Every row from start to the last slot, a new page with its heading each
// time a page fills; summary_lines are already on the first page.
void print_register_listing(int start, int summary_lines);
// The rule and the column heads above the first rows of the listing.
void print_listing_heading();
// The row from start to the last entry whose column (a Column) is lowest
// or highest; the later row wins a tie.
int find_low_entry(int start, int column);
int find_high_entry(int start, int column);
// Negative, zero or positive as row a's column is below, equal to or above row b's.
int compare_money(int a, int b, int column);

// A job of ready-made text (a companion command's report): the same ready
// question, printer test, form-feed question and delivery as the register's
// job, the text cut into pages of the listing's length.
void print_text_report(const char* text);
