// One editor per account: a kernel lock on a file in the account directory,
// held for the whole run, and the clean-up of what a dead run left behind.
#pragma once

#include "files/file_names.h"  // ACCOUNT_LOCK_NAME: stays there, empty, between runs

// Exit status when another process holds the account.
constexpr int EXIT_ACCOUNT_IN_USE = 13;

// Results of acquire_account_lock.
constexpr int LOCK_ACQUIRED = 0;
constexpr int LOCK_HELD_ELSEWHERE = 1;  // another talveno (or companion command) has the account
constexpr int LOCK_NOT_WRITABLE =
    2;                               // the directory takes no lock file: nothing can be saved there
constexpr int LOCK_FAILED = 3;       // the lock file or the lock call failed (errno set)
constexpr int LOCK_UNSUPPORTED = 4;  // the file system has no locks; the run goes on unguarded

// Takes the exclusive lock (flock) on ACCOUNT_LOCK_NAME in the current
// directory and keeps it until the process ends (the kernel drops it with
// the process, so a dead run never blocks the next; a fork shares it).
// Calling it again while held returns LOCK_ACQUIRED.
int acquire_account_lock();
// True while this process holds the lock.
bool account_lock_held();
// The line that refuses a second run, for the directory now current.
void account_in_use_message(char* out, unsigned long size);

// Under the lock: finishes a multi-file save that was cut short after its
// commit began, or removes what it wrote if it never got that far, and
// removes temporary files of dead runs. 0, or -1 (errno set) when a step
// of a roll-forward failed; the record is then kept for the next start.
int recover_interrupted_saves();
