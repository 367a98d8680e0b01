// STUB: placeholder until this module is written; replaced by its owner.
#include "app/help.h"

void show_title_screen() {}
void show_general_help() {}
void show_entering_help() {}
void show_menu_help() {}
