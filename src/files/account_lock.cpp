#include "files/account_lock.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/plain_text.h"
#include "files/active_file.h"
#include "files/transaction.h"

namespace {

int lock_fd = -1;
int real_lock_fd = -1;  // the lock beside the file a linked checking.act leads to

// What refused the lock, for the line that says so.
struct Refusal {
    std::string lock_path;  // absolute
    int error;
    bool owner_known;
    uid_t owner;
    mode_t mode;
};
Refusal refusal{"", 0, false, 0, 0};

std::string absolute_directory(const std::string& dir) {
    char buf[PATH_MAX];
    if (realpath(dir.c_str(), buf) != nullptr) return buf;
    if (dir == "." && getcwd(buf, sizeof buf) != nullptr) return buf;
    return dir;
}

std::string lock_path_in(const std::string& dir) {
    return dir == "." ? std::string(ACCOUNT_LOCK_NAME) : dir + "/" + ACCOUNT_LOCK_NAME;
}

void note_refusal(const std::string& dir, int error) {
    refusal.lock_path = absolute_directory(dir) + "/" + ACCOUNT_LOCK_NAME;
    refusal.error = error;
    struct stat st;
    refusal.owner_known = lstat(lock_path_in(dir).c_str(), &st) == 0;
    refusal.owner = refusal.owner_known ? st.st_uid : 0;
    refusal.mode = refusal.owner_known ? st.st_mode & 07777 : 0;
    errno = error;
}

mode_t current_umask() {
    mode_t mask = umask(0);
    umask(mask);
    return mask;
}

// The lock file takes after the account file: its read and write bits, so
// that whoever may write checking.act may open the lock; made by root in a
// user's account, the user's owner and group too.
void give_lock_attributes(int fd, const struct stat& lock) {
    struct stat like;
    bool have_like =
        stat(account_file_path(ACTIVE_FILE_NAME).c_str(), &like) == 0 && S_ISREG(like.st_mode);
    mode_t wanted = have_like ? like.st_mode & 0666 : 0666 & ~current_umask();
    if (lock.st_uid != geteuid()) return;  // someone else's: theirs to set
    if (have_like && (lock.st_uid != like.st_uid || lock.st_gid != like.st_gid)) {
        if (geteuid() == 0) {
            if (fchown(fd, like.st_uid, like.st_gid) != 0) {
            }
        } else if (lock.st_gid != like.st_gid && fchown(fd, static_cast<uid_t>(-1), like.st_gid)) {
            // Not a member of the file's group: the mode still lets the group in.
        }
    }
    if ((lock.st_mode & 07777) != wanted && fchmod(fd, wanted) != 0) {
        // A file system without modes: whatever it shows is what everyone gets.
    }
}

// Takes the lock of the account in dir into fd: a LOCK_ result.
int lock_in(const std::string& dir, int& fd) {
    const std::string path = lock_path_in(dir);
    const int flags = O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK;
    fd = open(path.c_str(), O_RDWR | O_CREAT | flags, 0666 & ~current_umask());
    if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) {
        // A lock file that is there can still be locked through a read-only
        // descriptor; none at all: the directory is not ours to write.
        fd = open(path.c_str(), O_RDONLY | flags);
        if (fd < 0 && errno == ENOENT) return LOCK_NOT_WRITABLE;
        if (fd < 0) {
            note_refusal(dir, errno);
            return LOCK_UNREADABLE;
        }
    }
    if (fd < 0) {
        note_refusal(dir, errno);
        return LOCK_FAILED;
    }
    struct stat st;
    int error = fstat(fd, &st) != 0 ? errno : S_ISREG(st.st_mode) ? 0 : EINVAL;
    if (error != 0) {
        close(fd);
        fd = -1;
        note_refusal(dir, error);
        return LOCK_FAILED;
    }
    give_lock_attributes(fd, st);
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) return LOCK_ACQUIRED;
    error = errno;
    close(fd);
    fd = -1;
    note_refusal(dir, error);
    if (error == EWOULDBLOCK) return LOCK_HELD_ELSEWHERE;
    if (error == ENOLCK || error == EOPNOTSUPP || error == ENOSYS) return LOCK_UNSUPPORTED;
    return LOCK_FAILED;
}

std::string directory_of(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

bool same_directory(const std::string& a, const std::string& b) {
    struct stat sa, sb;
    return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

std::string owner_name(uid_t uid) {
    struct passwd pw;
    struct passwd* found = nullptr;
    char buf[4096];
    if (getpwuid_r(uid, &pw, buf, sizeof buf, &found) == 0 && found != nullptr)
        return plain_text(found->pw_name);
    return "user " + std::to_string(uid);
}

}  // namespace

int acquire_account_lock() {
    if (lock_fd >= 0) return LOCK_ACQUIRED;
    refusal = Refusal{"", 0, false, 0, 0};
    resolve_active_file();
    int fd = -1;
    int result = lock_in(".", fd);
    if (result != LOCK_ACQUIRED) return result;
    if (active_file.linked) {
        const std::string real_dir = directory_of(active_file.target);
        int real_fd = -1;
        int real = same_directory(real_dir, ".") ? LOCK_ACQUIRED : lock_in(real_dir, real_fd);
        // A directory that takes no lock file takes no save either.
        if (real != LOCK_ACQUIRED && real != LOCK_NOT_WRITABLE) {
            int saved = errno;
            close(fd);
            errno = saved;
            return real;
        }
        real_lock_fd = real_fd;
    }
    lock_fd = fd;
    return LOCK_ACQUIRED;
}

bool account_lock_held() {
    return lock_fd >= 0;
}

void account_in_use_message(char* out, unsigned long size) {
    std::string dir =
        refusal.lock_path.empty() ? absolute_directory(".") : directory_of(refusal.lock_path);
    std::snprintf(out, size,
                  "Another talveno is using the account in %s; try again when it has ended.\n",
                  plain_text(dir).c_str());
}

std::string account_lock_refusal(int result) {
    if (result == LOCK_HELD_ELSEWHERE) {
        char line[PATH_MAX + 128];
        account_in_use_message(line, sizeof line);
        return line;
    }
    const std::string path = plain_text(refusal.lock_path);
    std::string owner = refusal.owner_known ? owner_name(refusal.owner) : "nobody: it is not there";
    char mode[16] = "";
    if (refusal.owner_known) std::snprintf(mode, sizeof mode, ", mode %04o", refusal.mode);
    std::string reason = std::strerror(refusal.error);
    std::string line = "The account's lock file " + path + " (owner " + owner + mode + ") ";
    if (result == LOCK_UNREADABLE) {
        line += "cannot be opened: " + reason +
                ". Without its lock two runs could change the account at once; ask " + owner +
                " to make it readable and writable by every user of the account (the mode of "
                "checking.act), or to remove it.\n";
    } else if (result == LOCK_UNSUPPORTED) {
        line += "cannot be locked: the file system refuses locks (" + reason +
                "). Without its lock two runs could change the account at once; start the file "
                "system's lock service, or keep the account on a disk that locks files.\n";
    } else {
        line += "cannot be locked: " + reason + ".\n";
    }
    return line;
}

int recover_interrupted_saves() {
    return recover_transactions();
}
