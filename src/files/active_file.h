// The account's active file as this run opened it. checking.act may be a
// symbolic link (to an account kept on another disk, say); it is resolved
// once, when the account is taken, and every later read and save of the
// active file is of that same file: a link changed during the run (by
// whoever may write the directory) leads no save elsewhere.
#pragma once
#include <sys/types.h>

#include <string>

struct ActiveFile {
    bool resolved;       // resolve_active_file has run
    bool linked;         // checking.act is a symbolic link
    std::string target;  // "checking.act", or the file its links lead to
    bool present;        // a file was there: its device and inode follow
    dev_t dev;
    ino_t ino;
};
extern ActiveFile active_file;

// Follows name's chain of symbolic links to the file it leads to (name
// itself when it is none). false (errno set) for a chain that does not end.
bool resolve_link_chain(const std::string& name, std::string& target);

// Resolves checking.act in the current directory for this run. false
// (errno set) when its links cannot be followed; the run then resolves
// nothing, and a save through the link fails as before.
bool resolve_active_file();
// Back to no resolution (a test's fresh run).
void forget_active_file();

// Where the bytes of the account file name are: the resolved target for
// checking.act, name itself for every other file (or before resolution).
std::string account_file_path(const char* name);

// True while checking.act still leads to the file this run opened or last
// saved: the same link target, and there the same device and inode. Always
// true before resolution.
bool active_file_unchanged();
// The target now holds the file a save (or a roll-forward) put there.
void note_active_file_saved();
