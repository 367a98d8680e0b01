// The two help pages of the register screen, shown in the register area.
#pragma once

// The page for '?' while a row is edited, and the page of the Escape menu's Help.
// Each waits for a key, then leaves the area blank for the caller to redraw.
void show_entering_help();
void show_menu_help();

// Waits for one key; an extended key's scan code is read with it so that it
// cannot reach whoever reads the keyboard next.
void wait_for_key();

// The texts of the two pages, for checks of their shape.
const char* help_entering_page();
const char* help_menu_page();
