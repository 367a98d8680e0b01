#include "files/account_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>

#include "files/transaction.h"

namespace {

int lock_fd = -1;

// flock, never a record lock: it can be taken through a read-only descriptor
// (a lock file another member of the family group made), and a record lock
// would not see it, so two runs could hold one each.
int take_lock(int fd) {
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
        // A lock file that is there can still be locked through a read-only
        // descriptor; none at all: the directory is not ours to write.
        fd = open(ACCOUNT_LOCK_NAME, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW);
        if (fd < 0) return LOCK_NOT_WRITABLE;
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

bool account_lock_held() {
    return lock_fd >= 0;
}

void account_in_use_message(char* out, unsigned long size) {
    char dir[PATH_MAX];
    if (!getcwd(dir, sizeof dir)) std::snprintf(dir, sizeof dir, "%s", ".");
    std::snprintf(out, size,
                  "Another talveno is using the account in %s; try again when it has ended.\n",
                  dir);
}

int recover_interrupted_saves() {
    return recover_transactions();
}
