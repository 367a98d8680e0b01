// Writing one or several account files as a single change: every new file is
// written and synced under a temporary name of this process first; a change
// of more than one file is then named in an intent record before any rename,
// so that a run cut short is finished, or undone, by the next start.
#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

#include "files/file_names.h"  // INTENT_RECORD_NAME

// Results of the writes of this layer.
constexpr int WRITE_OK = 0;
constexpr int WRITE_FAILED = 1;  // every file is as it was; write_problem says why
// In place, but the directory sync failed: a crash may undo it.
constexpr int WRITE_NOT_DURABLE = 2;
// A rename failed after the intent record was in place: part of the change
// is there, and the next start (recover_transactions) puts in the rest.
constexpr int WRITE_UNFINISHED = 3;

// The write_problem.error of a save of checking.act refused because the
// name no longer leads to the file this run opened (files/active_file.h).
constexpr int WRITE_ERROR_NOT_OPENED = -1;

// No account file (version-1 text included) can be longer.
constexpr unsigned long MAX_ACCOUNT_FILE_BYTES = 1024ul * 1024ul;

// The file and the reason of the last WRITE_FAILED or WRITE_NOT_DURABLE.
struct WriteProblem {
    std::string file;  // the name the user knows, e.g. "checking.002"
    int error;         // errno value
};
extern WriteProblem write_problem;

// The reason of write_problem in a few words: "the disk is full", "permission
// denied", "the disk is read-only", or the system's text.
const char* write_problem_reason();

// One file of a change: its name and whole new contents; rotate gives it the
// backup rotation through the old and bad names of the change.
struct FileBytes {
    std::string name;
    std::string bytes;
    bool rotate;
};

// One file of a change in progress, already on the disk under temp.
struct PendingFile {
    std::string name;    // as given
    std::string target;  // where the bytes go: name, or the file a link of that name leads to
    std::string temp;    // the new contents, synced
    bool rotate;
    bool existed;  // target held a file before the change
};

// A temporary file of a change held open, written but not yet synced.
struct OpenTemp {
    int fd;
    std::string dir;  // the directory it is in
    size_t file;      // its index in files
};

// What a change asks of the process once, not for each of its files.
struct ProcessFacts {
    bool known;
    mode_t umask;
    pid_t pid;
    uid_t euid;
    gid_t egid;
};

// A change in progress. Start with transaction_begin, add every file, then
// commit, or abandon after a failure.
struct Transaction {
    std::vector<PendingFile> files;
    std::vector<std::string> temps;  // every temporary file made so far
    // A change of one file syncs that file alone; from the second file on,
    // every file is made durable at the commit by one flush of its file
    // system, through the first file of each directory, held open from
    // before its write so that the flush reports any write failed since.
    std::vector<OpenTemp> unsynced;
    bool batched = false;
    ProcessFacts facts{};
};

// An empty change.
void transaction_begin(Transaction& t);
// Writes data under a temporary name beside the target of name; it is synced
// before the commit renames anything (see Transaction).
// The temporary file gets the owner, group and mode of the file it replaces,
// or of "checking.act" for a new file; never set-id, sticky or execute bits.
// WRITE_OK or WRITE_FAILED (the caller then abandons).
int transaction_add(Transaction& t, const char* name, const char* data, unsigned long size,
                    bool rotate);
// Puts every file in place with the backup rotation through old_name and
// bad_name (as successive saves of the rotated files would leave them), all
// or nothing. WRITE_FAILED leaves every file as it was; WRITE_UNFINISHED
// only after a rename failed midway through a change of several files.
int transaction_commit(Transaction& t, const char* old_name, const char* bad_name);
// Removes the temporary files of a change that will not be committed.
void transaction_abandon(Transaction& t);

// The files of the list as one change: see transaction_commit.
int save_files_together(const std::vector<FileBytes>& files, const char* old_name,
                        const char* bad_name);

// Results of recover_transactions.
constexpr int RECOVER_OK = 0;
constexpr int RECOVER_FAILED = -1;  // a rename failed; the record is kept (write_problem)
// The record is not one this program writes: a file not regular, owned by
// someone else, or naming a file that is not one of the account's own.
constexpr int RECOVER_UNTRUSTED = -2;
// The record cannot be read, and files of the change may be waiting.
constexpr int RECOVER_DAMAGED = -3;

// Under the account lock, at start: rolls forward a commit whose intent
// record is complete, removes temporary files of dead runs. A record is
// carried out only when it is a regular file of this user or of the
// account file's owner, and every step names the account's own files in
// the current directory (checking.act, checking.NNN, the backups) with the
// temporary names this program gives them, or the file a linked
// checking.act leads to, as this run resolved it, with temporaries beside
// it. Any other record is refused and nothing is changed; a damaged one is
// refused while a temporary file it may name is left, and removed with a
// word otherwise. Only temporary files this program makes (".NAME.PID.N.tmp"
// of one of those names, or of the record) of a process that is not alive
// are removed.
int recover_transactions();
// The line (ending in a line end) about the last recover_transactions: why
// a record was refused, or that a damaged one was removed; "" otherwise.
const std::string& recovery_report();

// True for the names the temporary files of this layer get:
// ".NAME.PID.N.tmp" of one of the account's own names or of the record.
bool is_temporary_name(const char* base);
