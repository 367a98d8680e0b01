// One editor per account: a kernel lock on a file in the account directory,
// held for the whole run, and the clean-up of what a dead run left behind.
#pragma once

#include <string>

#include "console/exit_status.h"
#include "files/file_names.h"  // ACCOUNT_LOCK_NAME: stays there, empty, between runs

// Results of acquire_account_lock.
constexpr int LOCK_ACQUIRED = 0;
constexpr int LOCK_HELD_ELSEWHERE = 1;  // another talveno (or companion command) has the account
// No lock file, and the directory takes none: nothing can be saved there.
constexpr int LOCK_NOT_WRITABLE = 2;
constexpr int LOCK_FAILED = 3;       // the lock file or the lock call failed (errno set)
constexpr int LOCK_UNSUPPORTED = 4;  // the file system refuses locks (no lock service)
constexpr int LOCK_UNREADABLE = 5;   // the lock file is there, but this user cannot open it

// Takes the exclusive lock (flock) on ACCOUNT_LOCK_NAME in the current
// directory and keeps it until the process ends (the kernel drops it with
// the process, so a dead run never blocks the next; a fork shares it).
// Resolves checking.act first (files/active_file.h): where it is a link to
// a file in another directory, that directory's lock is taken too, so that
// two directories linking one file cannot both edit it. The lock file gets
// the read and write bits of checking.act, whatever the umask, and, made by
// root, its owner and group: every user who may write the account can
// open it. Calling it again while held returns LOCK_ACQUIRED.
int acquire_account_lock();
// True while this process holds the lock.
bool account_lock_held();
// The line that refuses a second run, for the directory whose lock is held
// (the current one before any refusal).
void account_in_use_message(char* out, unsigned long size);
// The line (ending in a line end) that refuses the run for a result of
// acquire_account_lock other than LOCK_ACQUIRED and LOCK_NOT_WRITABLE: it
// names the lock file, its owner and what to do.
std::string account_lock_refusal(int result);

// Under the lock: finishes a multi-file save that was cut short after its
// commit began, or removes what it wrote if it never got that far, and
// removes temporary files of dead runs. The results of recover_transactions
// (files/transaction.h).
int recover_interrupted_saves();
