// The Escape menu and its file and print sub-menus.
#pragma once

#include "editing/loop_view.h"

// Opens the menu on the highlighted row of view; returns a MENU_ code. The
// cursor is back where it was.
int escape_menu(const LoopView& view);
// The file sub-menu's answer: MENU_PREVIOUS_FILE, MENU_NEXT_FILE, MENU_SAVE or MENU_STAY.
int file_menu();
// The print sub-menu's answer: '1' (from the highlight), '2' (the full list) or '0'.
int print_menu();
