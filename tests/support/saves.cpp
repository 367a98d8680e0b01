/*
 * Hands each save's result straight to end_on_save_failure, so callers get no status back to
 * check.
 */
#include "support/saves.h"

#include "files/save.h"

void save_account_file(const char* name, const char* old_name, const char* bad_name) {
    end_on_save_failure(save_register_file(name, old_name, bad_name));
}

void save_and_update_series(const char* name, const char* old_name, const char* bad_name) {
    end_on_save_failure(save_series(name, old_name, bad_name));
}
