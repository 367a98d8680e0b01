// Starting a new account when the file to open is missing.
#pragma once

// Asks for the first check number and the opening balance, then writes the
// new file name with its opening row; a cancel ends the process (50, 51)
// without leaving a file.
void create_new_account(const char* name);
// The initiation title and today's date and time, which it stores in
// last_date and last_time as the save time of the new file.
void show_initiation_screen(char* last_date, char* last_time);
// The box that asks for the starting check number, its field blanked.
void show_starting_number_box();
// The box that asks for the opening balance, the cursor on its amount.
void show_opening_balance_box();
// The farewell screen of a new account abandoned halfway.
void show_thank_you();
