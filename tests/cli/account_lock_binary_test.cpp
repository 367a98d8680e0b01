// The built binary takes the account before anything else: a second run on
// the same directory is refused with its own status before the terminal is
// touched, and a save a dead run left half done is finished first.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "files/account_lock.h"
#include "files/transaction.h"
#include "support/child_run.h"
#include "support/test_support.h"

namespace {

struct Ended {
    int status;
    std::string err;
};

// The program in the current directory, input from /dev/null (no terminal).
Ended run_talveno() {
    pid_t pid = fork();
    if (pid == 0) {
        int in = open("/dev/null", O_RDONLY);
        int err = open("../lock-test.err", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(in, 0);
        dup2(in, 1);
        dup2(err, 2);
        execl(TALVENO_BINARY, TALVENO_BINARY, static_cast<char*>(nullptr));
        _exit(127);
    }
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    Ended e{WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 1000 + WTERMSIG(wstatus),
            read_file("../lock-test.err")};
    unlink("../lock-test.err");
    return e;
}

TEST(AccountLockBinary, SecondRunIsRefusedBeforeTheTerminal) {
    TempDir outer;
    ASSERT_EQ(mkdir("account", 0755), 0);
    ASSERT_EQ(chdir("account"), 0);
    write_file("checking.act", "untouched");
    HoldingChild holder([] { return acquire_account_lock() == LOCK_ACQUIRED; });
    ASSERT_GT(holder.pid, 0);

    Ended refused = run_talveno();
    EXPECT_EQ(refused.status, EXIT_ACCOUNT_IN_USE);
    EXPECT_NE(
        refused.err.find("Another talveno is using the account in " + outer.path() + "/account"),
        std::string::npos)
        << refused.err;

    holder.stop();
    // With the holder gone the run goes on, and stops only at the missing terminal.
    Ended next = run_talveno();
    EXPECT_EQ(next.status, 2) << next.err;
    EXPECT_EQ(read_file("checking.act"), "untouched");
    ASSERT_EQ(chdir(outer.path().c_str()), 0);
}

// A commit that stopped after its intent record was in place (here a rename
// that failed) is finished by the next start, before anything is shown.
TEST(AccountLockBinary, UnfinishedCommitIsRolledForwardAtStart) {
    TempDir dir;
    write_file("checking.001", "ONE-BEFORE");
    write_file("checking.002", "TWO-BEFORE");
    write_file("checking.act", "ACT-BEFORE");
    Transaction t;
    transaction_begin(t);
    ASSERT_EQ(transaction_add(t, "checking.001", "ONE-AFTER", 9, true), WRITE_OK);
    ASSERT_EQ(transaction_add(t, "checking.002", "TWO-AFTER", 9, false), WRITE_OK);
    ASSERT_EQ(transaction_add(t, "checking.act", "ACT-AFTER", 9, true), WRITE_OK);
    // Something in the way of the second rename, as a failing disk might be.
    ASSERT_EQ(unlink("checking.002"), 0);
    ASSERT_EQ(mkdir("checking.002", 0755), 0);
    write_file("checking.002/in-the-way", "x");
    EXPECT_EQ(transaction_commit(t, "checking.old", "checking.bad"), WRITE_UNFINISHED);
    ASSERT_TRUE(path_exists(INTENT_RECORD_NAME));
    EXPECT_EQ(read_file("checking.001"), "ONE-AFTER");
    EXPECT_EQ(read_file("checking.act"), "ACT-BEFORE");

    unlink("checking.002/in-the-way");
    rmdir("checking.002");
    Ended started = run_talveno();
    EXPECT_EQ(started.status, 2) << started.err;
    EXPECT_EQ(read_file("checking.001"), "ONE-AFTER");
    EXPECT_EQ(read_file("checking.002"), "TWO-AFTER");
    EXPECT_EQ(read_file("checking.act"), "ACT-AFTER");
    EXPECT_EQ(read_file("checking.old"), "ACT-BEFORE");
    EXPECT_FALSE(path_exists(INTENT_RECORD_NAME));
    Files left = files_here();
    for (const auto& [name, bytes] : left)
        EXPECT_FALSE(is_temporary_name(name.c_str())) << name << " left";
}

}  // namespace
