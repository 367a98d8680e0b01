// The series read whole or changed whole. A save holds its account
// directory's series lock exclusively while it renames files into place, a
// companion command that only reads (export, reconcile) shares it while it
// reads, so that no reader ever meets a series half renamed. It is the
// kernel's lock (flock) on the directory itself: no file is made, and it
// ends with the process. It is apart from the account lock (checking.lck),
// which the program holds for its whole run: reading is refused only while
// a save is actually being made.
#pragma once

// Results of lock_series.
constexpr int SERIES_LOCK_OK = 0;
// The other kind of hold stayed for the whole wait (a few seconds); errno
// is EWOULDBLOCK.
constexpr int SERIES_LOCK_BUSY = 1;

// Takes the lock of the directory dir, shared or exclusive, waiting a few
// seconds at most while the other kind is held. On SERIES_LOCK_OK, fd is
// what unlock_series takes (-1 where the file system keeps no such lock:
// then nothing is held).
int lock_series(const char* dir, bool exclusive, int& fd);
void unlock_series(int& fd);
