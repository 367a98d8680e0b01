// One process per account directory: the second is refused while the first
// runs, and a first that died leaves nothing that refuses the next.
#include "files/account_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "support/child_run.h"
#include "support/test_support.h"

namespace {

int lock_in_child() {
    return run_child([] { _exit(acquire_account_lock()); }, 10, false).status;
}

TEST(AccountLock, SecondProcessIsRefusedUntilTheFirstEnds) {
    TempDir dir;
    HoldingChild holder([] { return acquire_account_lock() == LOCK_ACQUIRED; });
    ASSERT_GT(holder.pid, 0) << "the first run did not get the lock";

    EXPECT_EQ(lock_in_child(), LOCK_HELD_ELSEWHERE);
    // The lock file holds nothing that outlives the run (no process id).
    EXPECT_EQ(read_file(ACCOUNT_LOCK_NAME), "");

    holder.stop();
    EXPECT_EQ(lock_in_child(), LOCK_ACQUIRED) << "a dead run still blocks the account";
}

TEST(AccountLock, OtherDirectoriesAreOtherAccounts) {
    TempDir first;
    HoldingChild holder([] { return acquire_account_lock() == LOCK_ACQUIRED; });
    ASSERT_GT(holder.pid, 0) << "the first run did not get the lock";
    {
        TempDir second;
        EXPECT_EQ(lock_in_child(), LOCK_ACQUIRED);
    }
    holder.stop();
}

TEST(AccountLock, HeldForTheRunAndTakenOnce) {
    TempDir dir;
    ChildEnd end = run_child(
        [] {
            if (account_lock_held()) _exit(20);
            if (acquire_account_lock() != LOCK_ACQUIRED) _exit(21);
            if (acquire_account_lock() != LOCK_ACQUIRED || !account_lock_held()) _exit(22);
            // A run that forks (a printer filter, say) still holds the account.
            pid_t pid = fork();
            if (pid == 0) _exit(0);
            waitpid(pid, nullptr, 0);
            _exit(0);
        },
        10, false);
    EXPECT_EQ(end.status, 0) << end.err;
}

TEST(AccountLock, RefusalNamesTheDirectory) {
    TempDir dir;
    char line[512];
    account_in_use_message(line, sizeof line);
    std::string text = line;
    EXPECT_NE(text.find("Another talveno is using the account in " + dir.path()), std::string::npos)
        << text;
}

TEST(AccountLock, DirectoryThatTakesNoLockFile) {
    if (geteuid() == 0) GTEST_SKIP() << "root ignores file modes";
    TempDir dir;
    ASSERT_EQ(chmod(".", 0555), 0);
    EXPECT_EQ(lock_in_child(), LOCK_NOT_WRITABLE);
    ASSERT_EQ(chmod(".", 0755), 0);
}

// A lock file this user may only read (made by another member of the
// family group) is still locked, and still refuses a second run. An
// immutable lock file stands in for it, as root may open any other.
TEST(AccountLock, LockFileThatCanOnlyBeRead) {
    TempDir dir;
    HoldingChild holder([] { return acquire_account_lock() == LOCK_ACQUIRED; });
    ASSERT_GT(holder.pid, 0) << "the first run did not get the lock";

    int fd = open(ACCOUNT_LOCK_NAME, O_RDONLY);
    ASSERT_GE(fd, 0);
    int flags = 0;
    bool read_only = false;
    if (geteuid() == 0) {
        int immutable = 0;
        read_only =
            ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 &&
            (immutable = flags | FS_IMMUTABLE_FL, ioctl(fd, FS_IOC_SETFLAGS, &immutable) == 0);
    } else {
        read_only = chmod(ACCOUNT_LOCK_NAME, 0444) == 0;
    }
    if (read_only) {
        EXPECT_EQ(lock_in_child(), LOCK_HELD_ELSEWHERE);
        holder.stop();
        EXPECT_EQ(lock_in_child(), LOCK_ACQUIRED);
        if (geteuid() == 0) {
            ioctl(fd, FS_IOC_SETFLAGS, &flags);
        } else {
            chmod(ACCOUNT_LOCK_NAME, 0644);
        }
    } else {
        holder.stop();
    }
    close(fd);
    if (!read_only) GTEST_SKIP() << "the lock file cannot be made read-only here";
}

}  // namespace
