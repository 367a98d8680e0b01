// Saving with backup rotation, and carrying a change through later files.
#pragma once

void stamp_save_time();
void save_account_file(const char* name, const char* old_name, const char* bad_name);
void save_and_update_series(const char* name, const char* old_name, const char* bad_name);

// save_account_file without its directory sync, for a run of saves into one
// directory: the run calls sync_account_directory once, before it writes
// anything that depends on those files. Until then a crash may leave any of
// them as they were.
void save_account_file_unsynced(const char* name, const char* old_name, const char* bad_name);
// Makes the renames in the directory of path durable. False (errno set) on failure.
bool sync_account_directory(const char* path);

// Writes bytes to path through a temporary file in the same directory,
// fsynced before it is renamed into place. Returns false (errno set) on any
// failure, leaving path untouched.
bool write_file_durably(const char* path, const char* data, unsigned long size);
bool file_exists(const char* name);
// True for "checking.act" and "checking." followed by three digits: the only
// names a link read from a file may lead to.
bool is_series_name(const char* name);
