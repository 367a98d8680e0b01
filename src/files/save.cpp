/*
 * Writes the account held in the global Register to disk, either as one file or together with the
 * later files its changes reach. A save takes a snapshot, adds formatted texts to a Transaction as
 * temporary files, and lets the commit rename them into place, so nothing under an account name
 * changes before that. Carrying a change onward loads later files one after another into the same
 * Register, which is why a failed save must put the snapshot back. The reason for a failure
 * travels in write_problem and series_refusal, and end_on_save_failure turns it into the final
 * message.
 */
#include "files/save.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "console/clock.h"
#include "console/console.h"
#include "files/account_file.h"
#include "files/file_names.h"
#include "register/register.h"

namespace {

// Each of these messages takes exactly one "%s", filled from write_problem.file; a caller's
// unfinished_message must keep to the same form.
const char* const MSG_WRITE = "\n\nCould not write file %s for account.  Please check disk.";
const char* const MSG_UNFINISHED =
    "\n\nFile %s could not be put in place; the save will be finished at the next start.  "
    "Please check disk.";
const char* const MSG_NOT_DURABLE =
    "\n\nFile %s was saved, but the disk did not confirm it; the save may not be durable.  "
    "Please check disk.";
const char* const MSG_TOTAL_TOO_LARGE =
    "\n\nFile %s would carry a total past 4,294,967,295.99, so no save could be made.";

// A walk longer than any series can be (999 closed files and the active
// one) is following a loop in the links.
constexpr int MAX_WALK_STEPS = 1000;

// "checking.act" gives ".", "/checking.act" gives "/", and "/a/b/checking.act" gives "/a/b".
std::string directory_of(const char* path) {
    const char* slash = std::strrchr(path, '/');
    if (!slash) return ".";
    if (slash == path) return "/";
    return std::string(path, static_cast<size_t>(slash - path));
}

// The Register as it was before a save, to be put back if the save fails.
struct Snapshot {
    Register reg;
    // Kept beside reg because the flag is a separate global that the walk in save_series also
    // changes.
    uint8_t active;
};

void take_snapshot(Snapshot& s) {
    s.reg = reg;
    s.active = is_active_file;
}

void put_back(const Snapshot& s) {
    reg = s.reg;
    is_active_file = s.active;
}

// A later file of the series into the Register. 0; -1 when it cannot be read
// (errno set: a failed save); or the status of a file that is not one of the
// series (the loader's statuses).
int read_later_file(const char* name) {
    std::string text;
    int status = read_account_bytes(name, text, false);
    // errno is still that of the failed read here, and save_series copies it into write_problem
    // before it cleans up.
    if (status != 0) return status == EXIT_CANNOT_OPEN_ACCOUNT ? -1 : status;
    status = parse_account_text(text, nullptr);
    // Version-1 text met here is never converted over the files of the walk.
    if (status == PARSE_VERSION1_TEXT) status = EXIT_NOT_A_SERIES_FILE;
    return status;
}

// The walk cannot go on: nothing is written, the Register goes back.
int refuse_walk(Transaction& t, const Snapshot& before, int status, const char* message,
                const char* reason, const char* name) {
    // name must not point into reg: put_back overwrites the Register before refuse_series_save
    // reads the name. save_series passes its own buffer for this reason.
    transaction_abandon(t);
    put_back(before);
    refuse_series_save(status, message, reason, name);
    return SAVE_FAILED;
}

[[noreturn]] void end_failed_save() {
    // Errors of a full or failing disk get the "check disk" message; others, such as EACCES, get
    // the general text for the exit status.
    int e = write_problem.error;
    bool while_writing = e == ENOSPC || e == EFBIG || e == EDQUOT || e == EIO;
    fatal_exit(EXIT_CANNOT_SAVE, while_writing ? MSG_WRITE : exit_message(EXIT_CANNOT_SAVE),
               write_problem.file.c_str());
}

}  // namespace

SeriesRefusal series_refusal = {0, nullptr, nullptr};

void refuse_series_save(int status, const char* message, const char* reason, const char* name) {
    // Only the pointers are stored, so message and reason must outlive the save; the callers pass
    // constant texts.
    series_refusal = SeriesRefusal{status, message, reason};
    write_problem.file = name;
    write_problem.error = 0;
}

void end_on_save_failure(int result, const char* unfinished_message) {
    // The series' own refusal is tested first: it leaves write_problem.error at 0, which would
    // tell end_failed_save nothing.
    if (result == SAVE_FAILED && series_refusal.status != 0)
        fatal_exit(series_refusal.status, series_refusal.message, write_problem.file.c_str());
    if (result == SAVE_FAILED) end_failed_save();
    if (result == SAVE_NOT_DURABLE)
        fatal_exit(EXIT_CANNOT_SAVE, MSG_NOT_DURABLE, write_problem.file.c_str());
    if (result == SAVE_UNFINISHED)
        fatal_exit(EXIT_CANNOT_SAVE,
                   unfinished_message != nullptr ? unfinished_message : MSG_UNFINISHED,
                   write_problem.file.c_str());
}

void stamp_save_time() {
    clock_now(reg.last_date, reg.last_time);
}

int transaction_add_register(Transaction& t, const char* name) {
    // The time and the marks must be set before the text is formatted, or the file would hold the
    // old ones. They stay changed in the Register even when the add fails, so the caller has to
    // restore it.
    stamp_save_time();
    mark_saved_rows();
    std::string text = format_account_text();
    return transaction_add(t, name, text.data(), text.size(), true);
}

int save_register_file(const char* name, const char* old_name, const char* bad_name) {
    // A refusal left from an earlier save would otherwise be reported as the cause of this one.
    series_refusal.status = 0;
    Snapshot before;
    take_snapshot(before);
    Transaction t;
    transaction_begin(t);
    int result = transaction_add_register(t, name);
    if (result == WRITE_OK) result = transaction_commit(t, old_name, bad_name);
    // Only WRITE_FAILED restores the Register. After the not-durable and unfinished results the
    // new contents are in place or recorded for completion, so the Register must keep matching
    // them.
    if (result == WRITE_FAILED) {
        transaction_abandon(t);
        put_back(before);
    }
    return result;
}

bool carry_over_of_register(CarryOver& out) {
    // The number and the figures can come from different rows. With entry_count 12, k is 11; if
    // rows 11 and 10 have no number and row 9 has 1042, the result is number 1042 with the total
    // and balance of row 11. With entry_count 0, row 0 supplies the figures and the number is 0.
    int k = reg.entry_count - 1;
    if (k > ENTRY_SLOTS - 1) k = ENTRY_SLOTS - 1;
    int numbered = k;
    while (numbered >= 0 && reg.slots[numbered].number == 0) --numbered;
    uint16_t number = numbered < 0 ? 0 : reg.slots[numbered].number;
    if (k < 0) k = 0;
    out = CarryOver{number, reg.slots[k].total, reg.slots[k].balance};
    return numbered >= 0;
}

void take_carry_over(const CarryOver& carry) {
    // Row 0 is set first because the recomputing and renumbering start from it.
    reg.slots[0].balance = carry.balance;
    reg.slots[0].total = carry.total;
    recompute_totals_after(0);
    recompute_balances_after(0);
    if (carry.number != 0) {
        renumber_checks_from(0, carry.number);
    } else {
        reg.slots[0].number = 0;
    }
}

int save_series(const char* name, const char* old_name, const char* bad_name) {
    series_refusal.status = 0;
    Snapshot before;
    take_snapshot(before);
    Transaction t;
    transaction_begin(t);
    char current[sizeof reg.next_file];
    std::snprintf(current, sizeof current, "%s", name);
    std::set<std::string> visited{current};
    int steps = 0;
    while (is_active_file != 1) {
        if (transaction_add_register(t, current) != WRITE_OK) {
            transaction_abandon(t);
            put_back(before);
            return SAVE_FAILED;
        }
        // Taken now, since loading the next file replaces the rows it comes from.
        CarryOver carry;
        carry_over_of_register(carry);

        // Copied out of the Register for the same reason: the load overwrites next_file.
        std::snprintf(current, sizeof current, "%s", reg.next_file);
        is_active_file = std::strcmp(current, ACTIVE_FILE_NAME) == 0 ? 1 : 0;
        // A loop in the links would rewrite the same files for ever.
        bool repeated = !visited.insert(current).second || ++steps > MAX_WALK_STEPS;
        // If 002 links to 003 and 003 back to 002, the second insert of 002 fails and the walk is
        // refused.
        if (repeated)
            return refuse_walk(t, before, EXIT_NEXT_FILE_MISSING,
                               exit_message(EXIT_NEXT_FILE_MISSING), "the links of the series loop",
                               current);
        if (!is_series_name(current))
            return refuse_walk(t, before, EXIT_NEXT_FILE_MISSING,
                               exit_message(EXIT_NEXT_FILE_MISSING), "not a file of this account",
                               current);
        if (!file_exists(current))
            return refuse_walk(t, before, EXIT_NEXT_FILE_MISSING,
                               exit_message(EXIT_NEXT_FILE_MISSING), "the file is missing",
                               current);
        int status = read_later_file(current);
        if (status < 0) {
            write_problem.file = current;
            write_problem.error = errno;
            transaction_abandon(t);
            put_back(before);
            return SAVE_FAILED;
        }
        if (status != 0)
            return refuse_walk(t, before, status, exit_message(status), "the file is damaged",
                               current);
        // Cleared first so that the test below sees only an overflow from this file. For example,
        // a carried total of 4,294,967,000.00 followed by rows adding 500.00 would pass the limit.
        money_overflow = false;
        take_carry_over(carry);
        if (money_overflow) {
            money_overflow = false;
            return refuse_walk(t, before, EXIT_CANNOT_SAVE, MSG_TOTAL_TOO_LARGE,
                               "a total would pass 4,294,967,295.99", current);
        }
    }
    // The active file comes last. When the save began with it, the loop never ran and this is the
    // only file of the change.
    int result = transaction_add_register(t, current);
    if (result == WRITE_OK) result = transaction_commit(t, old_name, bad_name);
    if (result == WRITE_FAILED) {
        transaction_abandon(t);
        put_back(before);
    }
    return result;
}

bool write_file_durably(const char* path, const char* data, unsigned long size) {
    Transaction t;
    transaction_begin(t);
    if (transaction_add(t, path, data, size, false) != WRITE_OK) {
        transaction_abandon(t);
        // Set from write_problem because the closes and unlinks of transaction_abandon may have
        // changed errno.
        errno = write_problem.error;
        return false;
    }
    int result = transaction_commit(t, "", "");
    errno = write_problem.error;
    return result == WRITE_OK;
}

bool file_exists(const char* name) {
    struct stat st;
    // A link whose target is gone counts as absent, so save_series refuses it as missing.
    return stat(name, &st) == 0;
}

bool account_directory_writable(const char* name) {
    // Making and renaming entries needs both write and search permission on the directory.
    // AT_EACCESS asks for the effective user, the one the save's own calls are judged by.
    return faccessat(AT_FDCWD, directory_of(name).c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}
