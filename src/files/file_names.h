// The fixed names of an account's files in its directory.
#pragma once

// The active file of the series, the one the program opens at start.
inline constexpr char ACTIVE_FILE_NAME[] = "checking.act";
// The previous contents of the file saved last.
inline constexpr char OLD_FILE_NAME[] = "checking.old";
// The contents before those, kept while a save is under way.
inline constexpr char BAD_FILE_NAME[] = "checking.bad";
// A converted version-1 file, and its own older copy.
inline constexpr char VERSION1_OLD_NAME[] = "act_prev.old";
inline constexpr char VERSION1_BAD_NAME[] = "act_prev.bad";
// What the two version-1 names start with.
inline constexpr char VERSION1_NAME_PREFIX[] = "act_prev.";
// Closed files are this and three digits: "checking.001" to "checking.999".
inline constexpr char SERIES_NAME_PREFIX[] = "checking.";
// Locked (flock) for the whole run, so that one process at a time has the account.
inline constexpr char ACCOUNT_LOCK_NAME[] = "checking.lck";
// The renames of a save of several files while they are made (files/transaction).
inline constexpr char INTENT_RECORD_NAME[] = "checking.txn";
