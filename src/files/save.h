// Saving with backup rotation, and carrying a change through later files.
// Every save is all or nothing: a failure leaves every file as it was.
#pragma once

#include "files/transaction.h"

// Results of the saves (the values of the write results).
constexpr int SAVE_OK = WRITE_OK;
constexpr int SAVE_FAILED = WRITE_FAILED;          // nothing changed; write_problem says why
constexpr int SAVE_NOT_DURABLE = WRITE_NOT_DURABLE;  // saved, but the disk did not confirm it

void stamp_save_time();

// Saves the Register as name with the backup rotation. On SAVE_FAILED the
// Register is as it was before the call (marks and save time included).
int save_register_file(const char* name, const char* old_name, const char* bad_name);
// Saves the open file and, for a closed file, every later file of the series
// up to "checking.act", as one change. Afterwards the Register holds the
// active file; on SAVE_FAILED it is as it was before the call. A broken
// series (a missing next file, no check number, a damaged later file) still
// ends the process with its status, before anything is written.
int save_series(const char* name, const char* old_name, const char* bad_name);

// The same two, ending the process with status 16 and a message on failure.
void save_account_file(const char* name, const char* old_name, const char* bad_name);
void save_and_update_series(const char* name, const char* old_name, const char* bad_name);

// save_account_file for a run of saves into one directory (kept for callers
// that sync the directory themselves; every save is durable on its own now).
void save_account_file_unsynced(const char* name, const char* old_name, const char* bad_name);
// Makes the renames in the directory of path durable. False (errno set) on failure.
bool sync_account_directory(const char* path);

// Writes bytes to path through a temporary file in the same directory,
// fsynced before it is renamed into place. Returns false (errno set) on any
// failure, leaving path untouched.
bool write_file_durably(const char* path, const char* data, unsigned long size);
bool file_exists(const char* name);
// True when new files can be made and renamed in the directory of name, as
// every save needs (a directory can be read-only while its files are not).
bool account_directory_writable(const char* name);
// True for "checking.act" and "checking." followed by three digits: the only
// names a link read from a file may lead to.
bool is_series_name(const char* name);
