// One-line questions and notices on the prompt line, row 25.
#pragma once

int ask_are_you_sure();
int ask_save_file();
void tell_minimum_check_number();
void tell_no_room();
int ask_unmark_verified();
int ask_printer_ready();
int ask_form_feed();
int ask_printer_retry();
