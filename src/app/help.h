// Title box and help pages.
#pragma once

void show_title_screen();
void show_general_help();
void show_entering_help();
void show_menu_help();

// The texts of the two register-area pages, for checks of their shape.
const char* help_entering_page();
const char* help_menu_page();
