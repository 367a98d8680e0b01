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
const char* const MSG_UPDATE = "\n\nCould not open file %s for updating.  Please check disk.";
const char* const MSG_NO_NUMBER = "File has negative number of records??";

// A walk longer than any series can be (999 closed files and the active
// one) is following a loop in the links.
constexpr int MAX_WALK_STEPS = 1000;

enum TempResult { TEMP_OK, TEMP_CREATE_FAILED, TEMP_WRITE_FAILED };

std::string directory_of(const char* path) {
    const char* slash = std::strrchr(path, '/');
    if (!slash) return ".";
    if (slash == path) return "/";
    return std::string(path, static_cast<size_t>(slash - path));
}

// One fixed name per file, so that a temporary file left by a run that was
// killed mid-save is cleared by the next save of that file.
std::string temp_name_for(const char* path) {
    const char* slash = std::strrchr(path, '/');
    std::string dir = slash ? std::string(path, static_cast<size_t>(slash - path) + 1) : "";
    const char* base = slash ? slash + 1 : path;
    return dir + "." + base + ".tmp";
}

bool write_all(int fd, const char* data, size_t size) {
    while (size > 0) {
        ssize_t n = write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// The new contents, complete and on the disk, under a name of their own in
// the same directory, so that a rename can put them in place at once.
// Created with the mode an ordinary create gives (0666 less the umask), or
// with the mode of the file it replaces, so that a private file stays private.
TempResult write_temp_copy(const char* path, const char* data, size_t size, std::string& tmp) {
    tmp = temp_name_for(path);
    struct stat replaced;
    bool keep_mode = stat(path, &replaced) == 0 && S_ISREG(replaced.st_mode);
    int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 && errno == EEXIST) {
        // left over from a run that did not finish its save
        unlink(tmp.c_str());
        fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    }
    if (fd < 0) return TEMP_CREATE_FAILED;
    mode_t mode = 0;
    if (keep_mode) {
        mode = replaced.st_mode & 07777;
    } else {
        mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    bool ok = fchmod(fd, mode) == 0;
    ok = ok && write_all(fd, data, size);
    ok = ok && fsync(fd) == 0;
    int saved = errno;
    if (close(fd) != 0 && ok) {
        ok = false;
        saved = errno;
    }
    if (!ok) {
        unlink(tmp.c_str());
        errno = saved;
        return TEMP_WRITE_FAILED;
    }
    return TEMP_OK;
}

bool sync_directory_of(const char* path) {
    int fd = open(directory_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = fsync(fd) == 0 || errno == EINVAL;  // some file systems cannot sync a directory
    int saved = errno;
    if (close(fd) != 0 && ok) {
        ok = false;
        saved = errno;
    }
    errno = saved;
    return ok;
}

// The rotation leaves old holding the file's previous contents and no bad
// (an existing file), or bad holding what old held and no old (a new file).
// name itself is never missing: old is made a second link to it before the
// new contents are renamed over it. Where hard links do not work, name is
// renamed to old and is missing until the rename right after.
void save_register_to(const char* name, const char* old_name, const char* bad_name, bool sync_dir) {
    stamp_save_time();
    mark_saved_rows();
    std::string text = format_account_text();

    // Something other than a file under the name (a directory, say) cannot
    // be written over, and must not be rotated away as if it were a backup.
    struct stat st;
    bool had_file = stat(name, &st) == 0;
    if (had_file && !S_ISREG(st.st_mode)) fatal_exit(EXIT_SAVE_CREATE, MSG_CREATE, name);

    std::string tmp;
    TempResult written = write_temp_copy(name, text.data(), text.size(), tmp);
    if (written == TEMP_CREATE_FAILED) fatal_exit(EXIT_SAVE_CREATE, MSG_CREATE, name);
    if (written == TEMP_WRITE_FAILED) fatal_exit(EXIT_SAVE_CREATE, MSG_WRITE, name);

    unlink(bad_name);
    bool old_to_bad = file_exists(old_name) && rename(old_name, bad_name) == 0;
    bool linked = false;
    bool name_moved = false;
    if (had_file) {
        linked = link(name, old_name) == 0;
        if (!linked) name_moved = rename(name, old_name) == 0;
    }
    if (rename(tmp.c_str(), name) != 0) {
        // Put back what was there: the save did not happen.
        unlink(tmp.c_str());
        if (linked) unlink(old_name);
        if (name_moved) rename(old_name, name);
        if (old_to_bad) rename(bad_name, old_name);
        fatal_exit(EXIT_SAVE_CREATE, MSG_WRITE, name);
    }
    if (had_file) unlink(bad_name);
    if (sync_dir && !sync_directory_of(name)) fatal_exit(EXIT_SAVE_CREATE, MSG_WRITE, name);
}

}  // namespace

// Every file of a series is "checking.act" or "checking." and three digits,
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

void stamp_save_time() { clock_now(reg.last_date, reg.last_time); }

void save_account_file(const char* name, const char* old_name, const char* bad_name) {
    save_register_to(name, old_name, bad_name, true);
}

void save_account_file_unsynced(const char* name, const char* old_name, const char* bad_name) {
    save_register_to(name, old_name, bad_name, false);
}

bool sync_account_directory(const char* path) { return sync_directory_of(path); }

void save_and_update_series(const char* name, const char* old_name, const char* bad_name) {
    char current[sizeof reg.next_file];
    std::snprintf(current, sizeof current, "%s", name);
    std::set<std::string> visited{current};
    int steps = 0;
    // Each file's contents are synced before it is renamed into place. The
    // directory, which holds every file of the series, is synced once after
    // the closed files, so that the active file, whose carry-over comes from
    // them, never reaches the disk before they do; and once more at the end.
    char last_closed[sizeof current] = "";
    while (is_active_file != 1) {
        save_register_to(current, old_name, bad_name, false);
        std::memcpy(last_closed, current, sizeof last_closed);

        int k = reg.entry_count - 1;
        if (k > ENTRY_SLOTS - 1) k = ENTRY_SLOTS - 1;
        int numbered = k;
        while (numbered >= 0 && reg.slots[numbered].number == 0) --numbered;
        if (numbered < 0) {
            sync_directory_of(current);
            fatal_exit(EXIT_NO_CHECK_NUMBER, "%s", MSG_NO_NUMBER);
        }
        uint16_t carried_number = reg.slots[numbered].number;
        Money carried_total = reg.slots[k].total;
        Money carried_balance = reg.slots[k].balance;

        char saved[sizeof current];
        std::memcpy(saved, current, sizeof saved);
        std::snprintf(current, sizeof current, "%s", reg.next_file);
        is_active_file = std::strcmp(current, ACTIVE_FILE_NAME) == 0 ? 1 : 0;
        // A loop in the links would rewrite the same files for ever.
        bool repeated = !visited.insert(current).second || ++steps > MAX_WALK_STEPS;
        if (repeated || !is_series_name(current) || !file_exists(current)) {
            sync_directory_of(saved);
            fatal_exit(EXIT_NEXT_FILE_MISSING, MSG_UPDATE, current);
        }
        load_later_file(current);
        reg.slots[0].balance = carried_balance;
        reg.slots[0].total = carried_total;
        recompute_totals_after(0);
        recompute_balances_after(0);
        renumber_checks_from(0, carried_number);
    }
    if (last_closed[0] != '\0' && !sync_directory_of(last_closed))
        fatal_exit(EXIT_SAVE_CREATE, MSG_WRITE, last_closed);
    save_register_to(current, old_name, bad_name, true);
}

bool write_file_durably(const char* path, const char* data, unsigned long size) {
    std::string tmp;
    if (write_temp_copy(path, data, size, tmp) != TEMP_OK) return false;
    if (rename(tmp.c_str(), path) != 0) {
        int saved = errno;
        unlink(tmp.c_str());
        errno = saved;
        return false;
    }
    return sync_directory_of(path);
}

bool file_exists(const char* name) {
    struct stat st;
    return stat(name, &st) == 0;
}
