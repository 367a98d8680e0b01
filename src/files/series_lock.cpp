#include "files/series_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

namespace {

// A save renames a few files; a reader reads at most a thousand small ones.
constexpr int WAIT_STEPS = 200;
constexpr long WAIT_STEP_NS = 10L * 1000L * 1000L;

}  // namespace

int lock_series(const char* dir, bool exclusive, int& fd) {
    fd = open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY);
    // A directory that cannot be opened is met by the reads and the renames
    // themselves, with their own messages.
    if (fd < 0) return SERIES_LOCK_OK;
    for (int step = 0;; ++step) {
        if (flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0) return SERIES_LOCK_OK;
        if (errno != EWOULDBLOCK && errno != EINTR) break;
        if (step >= WAIT_STEPS) {
            close(fd);
            fd = -1;
            errno = EWOULDBLOCK;
            return SERIES_LOCK_BUSY;
        }
        timespec pause{0, WAIT_STEP_NS};
        nanosleep(&pause, nullptr);
    }
    // Kept by no file system we know of: the account lock still keeps
    // writers to one at a time.
    close(fd);
    fd = -1;
    return SERIES_LOCK_OK;
}

void unlock_series(int& fd) {
    if (fd < 0) return;
    close(fd);
    fd = -1;
}
