// No one's files but the account's: a planted intent record renames and
// deletes nothing outside the account, the lock never switches itself off,
// and the file saved is the file opened, through a symbolic link too.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "console/clock.h"
#include "console/console.h"
#include "console/headless.h"
#include "files/account_file.h"
#include "files/account_lock.h"
#include "files/active_file.h"
#include "files/save.h"
#include "files/transaction.h"
#include "register/register.h"
#include "support/child_run.h"
#include "support/failing_calls.h"
#include "support/test_support.h"

namespace {

std::string temp_of(const std::string& name, long pid, int n = 1) {
    size_t slash = name.rfind('/');
    std::string dir = slash == std::string::npos ? "" : name.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
    return dir + "." + base + "." + std::to_string(pid) + "." + std::to_string(n) + ".tmp";
}

class AccountGuard : public ::testing::Test {
  protected:
    void SetUp() override {
        console_start_headless();
        headless_reset();
        clock_fix("06/16/90", "09:05:07");
        forget_active_file();
    }
    void TearDown() override {
        forget_active_file();
        clock_fix("", "");
    }
    TempDir outside;  // a directory that is not the account's
    std::string victim = outside.path() + "/victim";
    std::string account = outside.path() + "/account";
    void enter_account() {
        write_file(victim, "VICTIM");
        ASSERT_EQ(mkdir(account.c_str(), 0755), 0);
        ASSERT_EQ(chdir(account.c_str()), 0);
        write_file("checking.act", "ACT");
    }
};

// Every record naming a file that is not one of the account's own, in the
// account directory, under the temporary names the program gives them, is
// refused with nothing changed; the record stays for the user to see.
TEST_F(AccountGuard, PlantedRecordIsCarriedOutByNoStart) {
    enter_account();
    const long dead = dead_process_id();
    const std::string own_temp = temp_of("checking.act", dead);
    struct Case {
        const char* what;
        std::vector<std::vector<std::string>> steps;
    };
    const std::vector<Case> cases = {
        {"an absolute path as the final name", {{"D", own_temp, victim}}},
        {"a path up out of the directory", {{"D", own_temp, "../victim"}}},
        {"a file of another directory", {{"D", own_temp, "../account2/checking.act"}}},
        {"a name that is not the account's", {{"D", own_temp, "notes.txt"}}},
        {"a backup step removing another file", {{"B", "", victim}}},
        {"a backup step removing a plain name", {{"B", "", "notes.txt"}}},
        {"an absolute temporary name", {{"D", victim, "checking.act"}}},
        {"a temporary name the program never makes", {{"D", "notes.txt", "checking.act"}}},
        {"another file's temporary name", {{"D", temp_of("checking.001", dead), "checking.act"}}},
        {"a temporary name in another directory",
         {{"D", outside.path() + "/" + temp_of("checking.act", dead), "checking.act"}}},
        {"an account file removed", {{"D", "", "checking.001"}}},
        {"an unknown step", {{"X", own_temp, "checking.act"}}},
        {"a good step, then a bad one",
         {{"D", own_temp, "checking.act"}, {"B", "", outside.path() + "/victim"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_file(own_temp, "PLANTED");
        write_file("notes.txt", "NOTES");
        const std::string record = planted_record(c.steps);
        write_file(INTENT_RECORD_NAME, record);
        EXPECT_EQ(recover_transactions(), RECOVER_UNTRUSTED);
        EXPECT_NE(recovery_report().find("cannot trust: " + account + "/checking.txn"),
                  std::string::npos)
            << recovery_report();
        EXPECT_EQ(read_file(victim), "VICTIM");
        EXPECT_EQ(read_file("checking.act"), "ACT");
        EXPECT_EQ(read_file("notes.txt"), "NOTES");
        EXPECT_EQ(read_file(INTENT_RECORD_NAME), record);
        EXPECT_EQ(read_file(own_temp), "PLANTED") << "a refused record's files are kept";
    }
    // The same record naming only the account's own names is carried out.
    write_file(INTENT_RECORD_NAME, planted_record({{"D", own_temp, "checking.act"}}));
    EXPECT_EQ(recover_transactions(), RECOVER_OK) << recovery_report();
    EXPECT_EQ(read_file("checking.act"), "PLANTED");
    EXPECT_FALSE(path_exists(INTENT_RECORD_NAME));
}

// Only a regular file of this user or of the account file's owner is a
// record the program wrote.
TEST_F(AccountGuard, RecordThatIsNoRegularFileOfTheAccountIsRefused) {
    enter_account();
    const std::string temp = temp_of("checking.act", dead_process_id());
    const std::string record = planted_record({{"D", temp, "checking.act"}});
    write_file(temp, "PLANTED");

    write_file(outside.path() + "/record", record);
    ASSERT_EQ(symlink((outside.path() + "/record").c_str(), INTENT_RECORD_NAME), 0);
    EXPECT_EQ(recover_transactions(), RECOVER_UNTRUSTED);
    EXPECT_NE(recovery_report().find("is a symbolic link"), std::string::npos);
    ASSERT_EQ(unlink(INTENT_RECORD_NAME), 0);

    ASSERT_EQ(mkfifo(INTENT_RECORD_NAME, 0644), 0);
    EXPECT_EQ(recover_transactions(), RECOVER_UNTRUSTED);
    EXPECT_NE(recovery_report().find("is not a regular file"), std::string::npos);
    ASSERT_EQ(unlink(INTENT_RECORD_NAME), 0);
    EXPECT_EQ(read_file("checking.act"), "ACT");

    if (geteuid() != 0) GTEST_SKIP() << "a file of another user needs root to make";
    // Root starting in a user's account: the user's record is trusted, a
    // third user's is not.
    write_file(INTENT_RECORD_NAME, record);
    ASSERT_EQ(chown(INTENT_RECORD_NAME, 4321, 4321), 0);
    EXPECT_EQ(recover_transactions(), RECOVER_UNTRUSTED);
    EXPECT_NE(recovery_report().find("belongs to user 4321"), std::string::npos);
    EXPECT_EQ(read_file("checking.act"), "ACT");
    ASSERT_EQ(chown("checking.act", 4321, 4321), 0);
    EXPECT_EQ(recover_transactions(), RECOVER_OK) << recovery_report();
    EXPECT_EQ(read_file("checking.act"), "PLANTED");
}

// A record that cannot be read is never dropped without a word: refused
// while a temporary file of a dead run is left that it may name, removed
// with a line otherwise.
TEST_F(AccountGuard, DamagedRecordIsReported) {
    enter_account();
    const std::string temp = temp_of("checking.002", dead_process_id());
    std::string record = planted_record({{"D", temp, "checking.002"}});
    record[record.size() - 3] ^= 1;  // the checksum no longer matches
    write_file(INTENT_RECORD_NAME, record);
    write_file(temp, "HALF DONE");
    EXPECT_EQ(recover_transactions(), RECOVER_DAMAGED);
    EXPECT_NE(recovery_report().find("cannot read: " + account + "/checking.txn is damaged"),
              std::string::npos)
        << recovery_report();
    EXPECT_EQ(read_file(temp), "HALF DONE");
    EXPECT_EQ(read_file(INTENT_RECORD_NAME), record);

    ASSERT_EQ(unlink(temp.c_str()), 0);
    EXPECT_EQ(recover_transactions(), RECOVER_OK);
    EXPECT_NE(recovery_report().find("was damaged; no file of it was left waiting, so it was "
                                     "removed"),
              std::string::npos)
        << recovery_report();
    EXPECT_FALSE(path_exists(INTENT_RECORD_NAME));
}

// The one exception: the file a linked checking.act leads to, as this start
// resolves it, and its temporaries beside it. Once the link leads elsewhere
// the same record is refused.
TEST_F(AccountGuard, LinkedActiveFileIsTheOneFileOutsideARecordMayName) {
    enter_account();
    const std::string real_dir = outside.path() + "/disk";
    ASSERT_EQ(mkdir(real_dir.c_str(), 0755), 0);
    const std::string real = real_dir + "/my.act";
    write_file(real, "REAL");
    ASSERT_EQ(unlink("checking.act"), 0);
    ASSERT_EQ(symlink(real.c_str(), "checking.act"), 0);
    const std::string temp = temp_of(real, dead_process_id());
    const std::string record = planted_record({{"D", temp, real}});
    write_file(temp, "SAVED");

    ASSERT_EQ(unlink("checking.act"), 0);
    ASSERT_EQ(symlink(victim.c_str(), "checking.act"), 0);
    write_file(INTENT_RECORD_NAME, record);
    EXPECT_EQ(recover_transactions(), RECOVER_UNTRUSTED);
    EXPECT_EQ(read_file(real), "REAL");

    ASSERT_EQ(unlink("checking.act"), 0);
    ASSERT_EQ(symlink(real.c_str(), "checking.act"), 0);
    ASSERT_TRUE(resolve_active_file());
    EXPECT_EQ(recover_transactions(), RECOVER_OK) << recovery_report();
    EXPECT_EQ(read_file(real), "SAVED");
    EXPECT_EQ(read_file(victim), "VICTIM");
}

// Temporaries of a dead run beside the linked file are removed too, and
// nothing else there.
TEST_F(AccountGuard, LeftoversBesideTheLinkedFile) {
    enter_account();
    const std::string real_dir = outside.path() + "/disk";
    ASSERT_EQ(mkdir(real_dir.c_str(), 0755), 0);
    const std::string real = real_dir + "/my.act";
    write_file(real, "REAL");
    ASSERT_EQ(unlink("checking.act"), 0);
    ASSERT_EQ(symlink(real.c_str(), "checking.act"), 0);
    const long dead = dead_process_id();
    const std::string stale = temp_of(real, dead);
    const std::string other = temp_of(real_dir + "/notes", dead);
    write_file(stale, "x");
    write_file(other, "mine");
    ASSERT_TRUE(resolve_active_file());
    EXPECT_EQ(recover_transactions(), RECOVER_OK);
    EXPECT_FALSE(path_exists(stale));
    EXPECT_EQ(read_file(other), "mine");
}

// A link changed during the session (by whoever may write the directory)
// leads no save elsewhere: the save fails as a refused save does, with
// every file as it was and no backup made of the other file.
TEST_F(AccountGuard, LinkSwappedDuringASessionRefusesTheSave) {
    enter_account();
    const std::string real_dir = outside.path() + "/disk";
    ASSERT_EQ(mkdir(real_dir.c_str(), 0755), 0);
    const std::string real = real_dir + "/my.act";
    write_file(real, series_file_text("checking.act", "checking.act", true, 2, 101, 500));
    ASSERT_EQ(unlink("checking.act"), 0);
    ASSERT_EQ(symlink(real.c_str(), "checking.act"), 0);
    write_file(victim, "SECRET");
    ASSERT_TRUE(resolve_active_file());
    load_as("checking.act");
    const std::string opened = read_file(real);

    ASSERT_EQ(unlink("checking.act"), 0);
    ASSERT_EQ(symlink(victim.c_str(), "checking.act"), 0);
    EXPECT_EQ(save_register_file("checking.act", "checking.old", "checking.bad"), SAVE_FAILED);
    EXPECT_EQ(write_problem.file, "checking.act");
    EXPECT_STREQ(write_problem_reason(), "it is not the file opened");
    EXPECT_EQ(read_file(victim), "SECRET");
    EXPECT_EQ(read_file(real), opened);
    EXPECT_FALSE(path_exists("checking.old"));

    // The link put back: the save goes to the file opened, and again after.
    ASSERT_EQ(unlink("checking.act"), 0);
    ASSERT_EQ(symlink(real.c_str(), "checking.act"), 0);
    EXPECT_EQ(save_register_file("checking.act", "checking.old", "checking.bad"), SAVE_OK);
    EXPECT_EQ(read_file("checking.old"), opened);
    EXPECT_EQ(save_register_file("checking.act", "checking.old", "checking.bad"), SAVE_OK);

    // The file replaced under the link is not the file opened either.
    write_file(real_dir + "/other", "OTHER");
    ASSERT_EQ(rename((real_dir + "/other").c_str(), real.c_str()), 0);
    EXPECT_EQ(save_register_file("checking.act", "checking.old", "checking.bad"), SAVE_FAILED);
    EXPECT_EQ(read_file(real), "OTHER");
    EXPECT_EQ(read_file(victim), "SECRET");
}

// A plain checking.act replaced by a link during the session is no longer
// the file opened either: neither the link's target nor a backup of it.
TEST_F(AccountGuard, PlainFileReplacedByALinkRefusesTheSave) {
    enter_account();
    write_file("checking.act", series_file_text("checking.act", "checking.act", true, 2, 101, 500));
    write_file(victim, "SECRET");
    ASSERT_TRUE(resolve_active_file());
    load_as("checking.act");
    ASSERT_EQ(unlink("checking.act"), 0);
    ASSERT_EQ(symlink(victim.c_str(), "checking.act"), 0);
    EXPECT_EQ(save_register_file("checking.act", "checking.old", "checking.bad"), SAVE_FAILED);
    EXPECT_EQ(read_file(victim), "SECRET");
    EXPECT_FALSE(path_exists("checking.old"));
}

// checking.old is made a copy, not a second link, of an active file with
// set-id, sticky or execute bits, and has none of them.
TEST_F(AccountGuard, BackupsNeverKeepSetIdStickyOrExecuteBits) {
    enter_account();
    for (mode_t mode : {04755u, 02775u, 01664u, 0700u}) {
        SCOPED_TRACE(mode);
        unlink("checking.old");
        write_file("checking.act",
                   series_file_text("checking.act", "checking.act", true, 2, 101, 500));
        ASSERT_EQ(chmod("checking.act", mode), 0);
        const std::string before = read_file("checking.act");
        load_as("checking.act");
        ASSERT_EQ(save_register_file("checking.act", "checking.old", "checking.bad"), SAVE_OK);
        struct stat st;
        ASSERT_EQ(stat("checking.old", &st), 0);
        EXPECT_EQ(st.st_mode & 07777, mode & 0666);
        EXPECT_EQ(read_file("checking.old"), before);
        ASSERT_EQ(stat("checking.act", &st), 0);
        EXPECT_EQ(st.st_mode & 07777, mode & 0666);
    }
}

// --- The lock ---

int lock_in_child() {
    return run_child([] { _exit(acquire_account_lock()); }, 10, false).status;
}

// A child holding the account in the current directory until stopped.
struct Holder : HoldingChild {
    Holder() : HoldingChild([] { return acquire_account_lock() == LOCK_ACQUIRED; }) {}
};

// The lock file takes the read and write bits of checking.act, whatever the
// umask of the run that makes it, and an old one of this user is mended.
TEST_F(AccountGuard, LockFileTakesTheModeOfTheAccountFile) {
    enter_account();
    const mode_t umask_before = umask(077);
    for (mode_t mode : {0660u, 0664u, 0600u, 0666u}) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(chmod("checking.act", mode), 0);
        unlink(ACCOUNT_LOCK_NAME);
        EXPECT_EQ(lock_in_child(), LOCK_ACQUIRED);
        struct stat st;
        ASSERT_EQ(stat(ACCOUNT_LOCK_NAME, &st), 0);
        EXPECT_EQ(st.st_mode & 07777, mode);
    }
    ASSERT_EQ(chmod("checking.act", 0664), 0);
    ASSERT_EQ(chmod(ACCOUNT_LOCK_NAME, 0600), 0);
    EXPECT_EQ(lock_in_child(), LOCK_ACQUIRED);
    struct stat st;
    ASSERT_EQ(stat(ACCOUNT_LOCK_NAME, &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0664u);
    umask(umask_before);
}

// Runs body in a child as another user (root only).
int as_user(uid_t uid, const std::function<int()>& body) {
    return run_child(
               [&] {
                   if (setgid(uid) != 0 || setuid(uid) != 0) _exit(99);
                   _exit(body());
               },
               10, false)
        .status;
}

// Two users of one account: a lock file root left at 0600 refuses the other
// user's run (never an unguarded one), with a line naming the file and its
// owner; a run by root gives the lock file the account's owner and mode, so
// the two then exclude each other.
TEST_F(AccountGuard, TwoUsersThroughALockFileLeftByRoot) {
    if (geteuid() != 0) GTEST_SKIP() << "a second user needs root";
    enter_account();
    const uid_t user = 4321;
    ASSERT_EQ(chmod(outside.path().c_str(), 0755), 0);
    ASSERT_EQ(chown(".", user, user), 0);
    ASSERT_EQ(chown("checking.act", user, user), 0);
    ASSERT_EQ(chmod("checking.act", 0660), 0);
    // As an earlier run by root left it.
    int fd = open(ACCOUNT_LOCK_NAME, O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    close(fd);

    std::string line_path = outside.path() + "/line";
    write_file(line_path, "");
    ASSERT_EQ(chmod(line_path.c_str(), 0666), 0);
    int refused = as_user(user, [&] {
        int r = acquire_account_lock();
        write_file(line_path, account_lock_refusal(r));
        return r;
    });
    EXPECT_EQ(refused, LOCK_UNREADABLE);
    std::string line = read_file(line_path);
    EXPECT_NE(line.find("The account's lock file " + account +
                        "/checking.lck (owner root, mode "
                        "0600) cannot be opened: Permission denied"),
              std::string::npos)
        << line;
    EXPECT_NE(line.find("ask root to make it readable and writable"), std::string::npos) << line;

    {
        Holder root_run;
        ASSERT_GT(root_run.pid, 0);
        struct stat st;
        ASSERT_EQ(stat(ACCOUNT_LOCK_NAME, &st), 0);
        EXPECT_EQ(st.st_uid, user);
        EXPECT_EQ(st.st_mode & 07777, 0660u);
        EXPECT_EQ(as_user(user, [] { return acquire_account_lock(); }), LOCK_HELD_ELSEWHERE);
    }
    EXPECT_EQ(as_user(user, [] { return acquire_account_lock(); }), LOCK_ACQUIRED);
}

// A lock file that can only be read is still locked, through a read-only
// descriptor, and still refuses a second run.
TEST_F(AccountGuard, ReadOnlyLockFileStillLocks) {
    if (geteuid() != 0) GTEST_SKIP() << "a second user needs root";
    enter_account();
    ASSERT_EQ(chmod(outside.path().c_str(), 0755), 0);
    ASSERT_EQ(chmod("checking.act", 0644), 0);
    Holder root_run;
    ASSERT_GT(root_run.pid, 0);
    EXPECT_EQ(as_user(4321, [] { return acquire_account_lock(); }), LOCK_HELD_ELSEWHERE);
    root_run.stop();
    EXPECT_EQ(as_user(4321, [] { return acquire_account_lock(); }), LOCK_ACQUIRED);
}

// Two directories whose checking.act leads to one file: the lock of the
// file's own directory is taken too, so only one run edits it.
TEST_F(AccountGuard, TwoDirectoriesLinkingOneFile) {
    enter_account();
    const std::string other = outside.path() + "/other";
    const std::string third = outside.path() + "/third";
    ASSERT_EQ(mkdir(other.c_str(), 0755), 0);
    ASSERT_EQ(mkdir(third.c_str(), 0755), 0);
    ASSERT_EQ(symlink((account + "/checking.act").c_str(), (other + "/checking.act").c_str()), 0);
    ASSERT_EQ(symlink("../account/checking.act", (third + "/checking.act").c_str()), 0);
    {
        Holder here;  // in the account itself
        ASSERT_GT(here.pid, 0);
        ASSERT_EQ(chdir(other.c_str()), 0);
        std::string line_path = outside.path() + "/line";
        int r = run_child(
                    [&] {
                        int got = acquire_account_lock();
                        write_file(line_path, account_lock_refusal(got));
                        _exit(got);
                    },
                    10, false)
                    .status;
        EXPECT_EQ(r, LOCK_HELD_ELSEWHERE);
        EXPECT_NE(
            read_file(line_path).find("Another talveno is using the account in " + account + ";"),
            std::string::npos)
            << read_file(line_path);
    }
    {
        ASSERT_EQ(chdir(other.c_str()), 0);
        Holder through_link;
        ASSERT_GT(through_link.pid, 0);
        ASSERT_EQ(chdir(third.c_str()), 0);
        EXPECT_EQ(lock_in_child(), LOCK_HELD_ELSEWHERE);
        ASSERT_EQ(chdir(account.c_str()), 0);
        EXPECT_EQ(lock_in_child(), LOCK_HELD_ELSEWHERE);
    }
    ASSERT_EQ(chdir(third.c_str()), 0);
    EXPECT_EQ(lock_in_child(), LOCK_ACQUIRED);
    ASSERT_EQ(chdir(account.c_str()), 0);
}

// A file system without locks (NFS without its lock service, some FUSE
// mounts): flock refused with ENOLCK, EOPNOTSUPP or ENOSYS refuses the run,
// with a line naming the lock file, its owner and what to do.
TEST_F(AccountGuard, FileSystemWithoutLocksRefusesTheRun) {
    enter_account();
    const std::string line_path = outside.path() + "/line";
    for (int error : {ENOLCK, EOPNOTSUPP, ENOSYS}) {
        SCOPED_TRACE(error);
        int status = run_with_failing_calls(
            [&] {
                int r = acquire_account_lock();
                write_file(line_path, account_lock_refusal(r));
                return r;
            },
            [&](pid_t, const user_regs_struct& regs) {
                return static_cast<long>(regs.orig_rax) == SYS_flock ? error : 0;
            });
        EXPECT_EQ(status, LOCK_UNSUPPORTED);
        std::string line = read_file(line_path);
        EXPECT_NE(line.find("The account's lock file " + account + "/checking.lck (owner "),
                  std::string::npos)
            << line;
        EXPECT_NE(line.find("cannot be locked: the file system refuses locks"), std::string::npos)
            << line;
        EXPECT_NE(line.find("start the file system's lock service"), std::string::npos) << line;
    }
}

}  // namespace
