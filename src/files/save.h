// Saving with backup rotation, and carrying a change through later files.
#pragma once

void stamp_save_time();
void save_account_file(const char* name, const char* old_name, const char* bad_name);
void save_and_update_series(const char* name, const char* old_name, const char* bad_name);

// Writes bytes to path through a temporary file in the same directory,
// fsynced before it is renamed into place. Returns false (errno set) on any
// failure, leaving path untouched.
bool write_file_durably(const char* path, const char* data, unsigned long size);
bool file_exists(const char* name);
// True for "checking.act" and "checking." followed by three digits: the only
// names a link read from a file may lead to.
bool is_series_name(const char* name);
