// STUB: placeholder until this module is written; replaced by its owner.
#include "menus/escape_menu.h"
#include "editing/edit_result.h"

int escape_menu(int) { return MENU_STAY; }
int file_menu() { return MENU_STAY; }
int print_menu() { return '0'; }
