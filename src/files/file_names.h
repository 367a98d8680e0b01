// The fixed names of an account's files in its directory.
#pragma once
#include <cstring>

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

// True for "checking.act" and "checking." followed by three digits: the only
// names a file of the series has, and the only ones a link read from a file
// may lead to (a damaged or planted one must not lead a walk to rewrite some
// other file).
inline bool is_series_name(const char* name) {
    if (std::strcmp(name, ACTIVE_FILE_NAME) == 0) return true;
    const size_t prefix = sizeof SERIES_NAME_PREFIX - 1;
    if (std::strlen(name) != prefix + 3 || std::strncmp(name, SERIES_NAME_PREFIX, prefix) != 0)
        return false;
    for (size_t i = prefix; i < prefix + 3; ++i)
        if (name[i] < '0' || name[i] > '9') return false;
    return true;
}
