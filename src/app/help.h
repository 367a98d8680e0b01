// Title box and the general help page.
#pragma once

// The title box; '?' there shows the general help page.
void show_title_screen();
// The general help page, over the whole screen, until a key.
void show_general_help();
