// The Escape menu and its file and print sub-menus.
#pragma once

int escape_menu(int index);
int file_menu();
int print_menu();
