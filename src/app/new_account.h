// Starting a new account when the file to open is missing.
#pragma once

void create_new_account(const char* name);
void show_initiation_screen(char* last_date, char* last_time);
void show_starting_number_box();
void show_opening_balance_box();
void show_thank_you();
