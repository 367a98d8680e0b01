// STUB: placeholder until this module is written; replaced by its owner.
#include "app/new_account.h"

void create_new_account(const char*) {}
void show_initiation_screen(char*, char*) {}
void show_starting_number_box() {}
void show_opening_balance_box() {}
void show_thank_you() {}
