// Title box and help pages.
#pragma once

void show_title_screen();
void show_general_help();
void show_entering_help();
void show_menu_help();
