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

const char* const MSG_CREATE = "\n\nCould not open file %s for account.  Please check disk.";
const char* const MSG_WRITE = "\n\nCould not write file %s for account.  Please check disk.";
const char* const MSG_UNFINISHED =
    "\n\nFile %s could not be put in place; the save will be finished at the next start.  "
    "Please check disk.";
const char* const MSG_NOT_DURABLE =
    "\n\nFile %s was saved, but the disk did not confirm it; the save may not be durable.  "
    "Please check disk.";
const char* const MSG_UPDATE = "\n\nCould not open file %s for updating.  Please check disk.";
const char* const MSG_SPURIOUS = "\n\nSpurious file %s exists, please delete and start over.";
const char* const MSG_NO_NUMBER = "File has negative number of records??";

// A walk longer than any series can be (999 closed files and the active
// one) is following a loop in the links.
constexpr int MAX_WALK_STEPS = 1000;

std::string directory_of(const char* path) {
    const char* slash = std::strrchr(path, '/');
    if (!slash) return ".";
    if (slash == path) return "/";
    return std::string(path, static_cast<size_t>(slash - path));
}

// The Register as it was before a save, to be put back if the save fails.
struct Snapshot {
    Register reg;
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
    if (status != 0) return status == EXIT_OPEN_FOR_ACCOUNT ? -1 : status;
    status = parse_account_text(text, nullptr);
    // Version-1 text met here is never converted over the files of the walk.
    if (status == EXIT_VERSION1_DECLINED) status = EXIT_TOO_MANY_SLOTS;
    return status;
}

[[noreturn]] void end_walk(Transaction& t, int status, const char* format, const char* name) {
    transaction_abandon(t);
    if (std::strchr(format, '%')) fatal_exit(status, format, name);
    fatal_exit(status, "%s", format);
}

[[noreturn]] void end_failed_save() {
    int e = write_problem.error;
    bool while_writing = e == ENOSPC || e == EFBIG || e == EDQUOT || e == EIO;
    fatal_exit(EXIT_SAVE_CREATE, while_writing ? MSG_WRITE : MSG_CREATE,
               write_problem.file.c_str());
}

}  // namespace

void end_on_save_failure(int result, const char* unfinished_message) {
    if (result == SAVE_FAILED) end_failed_save();
    if (result == SAVE_NOT_DURABLE)
        fatal_exit(EXIT_SAVE_CREATE, MSG_NOT_DURABLE, write_problem.file.c_str());
    if (result == SAVE_UNFINISHED)
        fatal_exit(EXIT_SAVE_CREATE,
                   unfinished_message != nullptr ? unfinished_message : MSG_UNFINISHED,
                   write_problem.file.c_str());
}

// Every file of a series is "checking.act" or "checking." followed by three digits,
// in the current directory. A link read from a file names nothing else: a
// damaged or planted one must not lead the walk to rewrite some other file.
bool is_series_name(const char* name) {
    if (std::strcmp(name, ACTIVE_FILE_NAME) == 0) return true;
    const size_t prefix = sizeof SERIES_NAME_PREFIX - 1;
    if (std::strlen(name) != prefix + 3 || std::strncmp(name, SERIES_NAME_PREFIX, prefix) != 0)
        return false;
    for (size_t i = prefix; i < prefix + 3; ++i)
        if (name[i] < '0' || name[i] > '9') return false;
    return true;
}

void stamp_save_time() {
    clock_now(reg.last_date, reg.last_time);
}

int transaction_add_register(Transaction& t, const char* name) {
    stamp_save_time();
    mark_saved_rows();
    std::string text = format_account_text();
    return transaction_add(t, name, text.data(), text.size(), true);
}

int save_register_file(const char* name, const char* old_name, const char* bad_name) {
    Snapshot before;
    take_snapshot(before);
    Transaction t;
    transaction_begin(t);
    int result = transaction_add_register(t, name);
    if (result == WRITE_OK) result = transaction_commit(t, old_name, bad_name);
    if (result == WRITE_FAILED) {
        transaction_abandon(t);
        put_back(before);
    }
    return result;
}

bool carry_over_of_register(CarryOver& out) {
    int k = reg.entry_count - 1;
    if (k > ENTRY_SLOTS - 1) k = ENTRY_SLOTS - 1;
    int numbered = k;
    while (numbered >= 0 && reg.slots[numbered].number == 0) --numbered;
    if (numbered < 0) return false;
    out = CarryOver{reg.slots[numbered].number, reg.slots[k].total, reg.slots[k].balance};
    return true;
}

void take_carry_over(const CarryOver& carry) {
    reg.slots[0].balance = carry.balance;
    reg.slots[0].total = carry.total;
    recompute_totals_after(0);
    recompute_balances_after(0);
    renumber_checks_from(0, carry.number);
}

int save_series(const char* name, const char* old_name, const char* bad_name) {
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
        CarryOver carry;
        if (!carry_over_of_register(carry))
            end_walk(t, EXIT_NO_CHECK_NUMBER, MSG_NO_NUMBER, current);

        std::snprintf(current, sizeof current, "%s", reg.next_file);
        is_active_file = std::strcmp(current, ACTIVE_FILE_NAME) == 0 ? 1 : 0;
        // A loop in the links would rewrite the same files for ever.
        bool repeated = !visited.insert(current).second || ++steps > MAX_WALK_STEPS;
        if (repeated || !is_series_name(current) || !file_exists(current))
            end_walk(t, EXIT_NEXT_FILE_MISSING, MSG_UPDATE, current);
        int status = read_later_file(current);
        if (status < 0) {
            write_problem.file = current;
            write_problem.error = errno;
            transaction_abandon(t);
            put_back(before);
            return SAVE_FAILED;
        }
        if (status != 0) end_walk(t, status, MSG_SPURIOUS, current);
        take_carry_over(carry);
    }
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
        errno = write_problem.error;
        return false;
    }
    int result = transaction_commit(t, "", "");
    errno = write_problem.error;
    return result == WRITE_OK;
}

bool file_exists(const char* name) {
    struct stat st;
    return stat(name, &st) == 0;
}

bool account_directory_writable(const char* name) {
    return faccessat(AT_FDCWD, directory_of(name).c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}
