// STUB: placeholder until this module is written; replaced by its owner.
#include "menus/prompts.h"

int ask_are_you_sure() { return 'y'; }
int ask_save_file() { return 'n'; }
void tell_minimum_check_number() {}
void tell_no_room() {}
int ask_unmark_verified() { return 'y'; }
int ask_printer_ready() { return 27; }
int ask_form_feed() { return 0; }
int ask_printer_retry() { return 27; }
