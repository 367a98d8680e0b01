/*
 * Pins checking.act to the file its symbolic links lead to, keeping the result in one shared
 * record, active_file. resolve_active_file fills it and must succeed first; until then
 * account_file_path returns names as given and active_file_unchanged reports true. After a save,
 * note_active_file_saved has to take the new device and inode, or the next check would report a
 * change.
 */
#include "files/active_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "files/file_names.h"

ActiveFile active_file{false, false, "", false, 0, 0};

namespace {

constexpr int MAX_LINK_DEPTH = 8;

// A relative link counts from the directory that holds it: path "a/b" with base "c" gives "a/c".
std::string beside(const std::string& path, const std::string& base) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? base : path.substr(0, slash + 1) + base;
}

bool is_link(const char* path) {
    struct stat st;
    return lstat(path, &st) == 0 && S_ISLNK(st.st_mode);
}

}  // namespace

bool resolve_link_chain(const std::string& name, std::string& target) {
    target = name;
    // A name lstat cannot find ends the chain successfully, so a missing file still resolves. One
    // pass must be left to meet a non-link: seven links resolve, eight end in ELOOP.
    for (int depth = 0; depth < MAX_LINK_DEPTH; ++depth) {
        struct stat st;
        if (lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
        char buf[4096];
        ssize_t n = readlink(target.c_str(), buf, sizeof buf - 1);
        if (n <= 0) return false;
        buf[n] = '\0';
        target = buf[0] == '/' ? std::string(buf) : beside(target, buf);
    }
    errno = ELOOP;
    return false;
}

bool resolve_active_file() {
    forget_active_file();
    std::string target;
    if (!resolve_link_chain(ACTIVE_FILE_NAME, target)) return false;
    active_file.linked = is_link(ACTIVE_FILE_NAME);
    active_file.target = target;
    active_file.resolved = true;
    note_active_file_saved();
    return true;
}

void forget_active_file() {
    active_file = ActiveFile{false, false, "", false, 0, 0};
}

std::string account_file_path(const char* name) {
    if (active_file.resolved && std::strcmp(name, ACTIVE_FILE_NAME) == 0) return active_file.target;
    return name;
}

bool active_file_unchanged() {
    if (!active_file.resolved) return true;
    std::string now;
    if (is_link(ACTIVE_FILE_NAME) != active_file.linked ||
        !resolve_link_chain(ACTIVE_FILE_NAME, now) || now != active_file.target)
        return false;
    struct stat st;
    bool present = lstat(now.c_str(), &st) == 0;
    // Absent both then and now counts as unchanged; a file that appeared or vanished does not.
    if (present != active_file.present) return false;
    return !present || (st.st_dev == active_file.dev && st.st_ino == active_file.ino);
}

void note_active_file_saved() {
    if (!active_file.resolved) return;
    struct stat st;
    active_file.present = lstat(active_file.target.c_str(), &st) == 0;
    active_file.dev = active_file.present ? st.st_dev : 0;
    active_file.ino = active_file.present ? st.st_ino : 0;
}
