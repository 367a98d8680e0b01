#include "files/account_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "files/transaction.h"

namespace {

int lock_fd = -1;

// An open file description lock, which a fork shares and an exec does not
// keep; flock where the kernel or file system has no such locks.
int take_lock(int fd) {
    struct flock fl;
    std::memset(&fl, 0, sizeof fl);
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    if (fcntl(fd, F_OFD_SETLK, &fl) == 0) return LOCK_ACQUIRED;
    if (errno == EAGAIN || errno == EACCES) return LOCK_HELD_ELSEWHERE;
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) return LOCK_ACQUIRED;
    if (errno == EWOULDBLOCK) return LOCK_HELD_ELSEWHERE;
    if (errno == ENOLCK || errno == EOPNOTSUPP || errno == ENOSYS) return LOCK_UNSUPPORTED;
    return LOCK_FAILED;
}

}  // namespace

int acquire_account_lock() {
    if (lock_fd >= 0) return LOCK_ACQUIRED;
    int fd = open(ACCOUNT_LOCK_NAME, O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW, 0666);
    if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) {
        // An existing lock file can still be locked through a read-only
        // descriptor with flock; otherwise the directory is not ours to write.
        fd = open(ACCOUNT_LOCK_NAME, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW);
        if (fd < 0) return LOCK_NOT_WRITABLE;
        if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            int result = errno == EWOULDBLOCK ? LOCK_HELD_ELSEWHERE : LOCK_NOT_WRITABLE;
            close(fd);
            return result;
        }
        lock_fd = fd;
        return LOCK_ACQUIRED;
    }
    if (fd < 0) return LOCK_FAILED;
    int result = take_lock(fd);
    if (result != LOCK_ACQUIRED) {
        int saved = errno;
        close(fd);
        errno = saved;
        return result;
    }
    lock_fd = fd;
    return LOCK_ACQUIRED;
}

bool account_lock_held() { return lock_fd >= 0; }

void account_in_use_message(char* out, unsigned long size) {
    char dir[PATH_MAX];
    if (!getcwd(dir, sizeof dir)) std::snprintf(dir, sizeof dir, "%s", ".");
    std::snprintf(out, size, "Another talveno is using the account in %s; try again when it has ended.\n",
                  dir);
}

int recover_interrupted_saves() { return recover_transactions(); }
