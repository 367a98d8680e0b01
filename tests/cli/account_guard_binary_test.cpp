// The built binary keeps to the account's own files: a planted intent record
// is carried out neither by the start nor by `reconcile --mark`, a lock that
// cannot be taken refuses the run, and the readers keep to the lock and the
// size bound of the program.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "files/account_lock.h"
#include "files/series_lock.h"
#include "files/transaction.h"
#include "support/child_run.h"
#include "support/failing_calls.h"
#include "support/test_support.h"

namespace {

struct Ended {
    int status;
    std::string out;
    std::string err;
};

// The binary with args in the current directory, input from /dev/null (no
// terminal), as uid when given (root only).
Ended run_binary(const std::vector<std::string>& args, uid_t uid = 0) {
    const std::string out_path = run_scratch_path("guard.out");
    const std::string err_path = run_scratch_path("guard.err");
    pid_t pid = fork();
    if (pid == 0) {
        int in = open("/dev/null", O_RDONLY);
        int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        if (uid != 0 && (setgid(uid) != 0 || setuid(uid) != 0)) _exit(99);
        std::vector<char*> argv{const_cast<char*>(TALVENO_BINARY)};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(TALVENO_BINARY, argv.data());
        _exit(127);
    }
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    Ended e{WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 1000 + WTERMSIG(wstatus),
            read_file(out_path), read_file(err_path)};
    unlink(out_path.c_str());
    unlink(err_path.c_str());
    return e;
}

// An active file of two checks, valid for the program and the commands.
std::string active_text() {
    return series_file_text("checking.act", "checking.act", true, 2, 101, 500);
}

// A one-item CSV statement.
const char* const STATEMENT = "Date,Amount,Description\n06/01/1990,-1.00,Check\n";

class AccountGuardBinary : public ::testing::Test {
  protected:
    TempDir outside;
    std::string account = outside.path() + "/account";
    std::string victim = outside.path() + "/victim";
    void SetUp() override {
        write_file(victim, "VICTIM");
        ASSERT_EQ(mkdir(account.c_str(), 0755), 0);
        ASSERT_EQ(chdir(account.c_str()), 0);
        write_file("checking.act", active_text());
        write_file(outside.path() + "/stmt.csv", STATEMENT);
    }
};

// A record naming a file outside the account, with a valid checksum, as
// another member of the group could plant it: the start refuses the account
// with status 14 before the terminal, naming the record, and changes nothing;
// `reconcile --mark` refuses it too; the plain commands refuse to read.
TEST_F(AccountGuardBinary, PlantedRecordIsCarriedOutByNeitherTheStartNorMark) {
    const std::string temp = ".checking.act." + std::to_string(dead_process_id()) + ".1.tmp";
    for (const std::string& final :
         {victim, std::string("../victim"), std::string("../other/checking.act")}) {
        SCOPED_TRACE(final);
        write_file(temp, "PLANTED");
        const std::string record =
            planted_record({{"D", temp, final}, {"B", "", outside.path() + "/victim"}});
        write_file(INTENT_RECORD_NAME, record);
        const std::string act = read_file("checking.act");

        Ended start = run_binary({});
        EXPECT_EQ(start.status, EXIT_UNTRUSTED_CHANGE) << start.err;
        EXPECT_NE(
            start.err.find("The account has an unfinished change that it cannot trust: " + account +
                           "/checking.txn names a file that is not one of the "
                           "account's own"),
            std::string::npos)
            << start.err;
        EXPECT_NE(start.err.find("Nothing was changed."), std::string::npos) << start.err;

        Ended mark = run_binary({"reconcile", "--mark", outside.path() + "/stmt.csv"});
        EXPECT_EQ(mark.status, 2) << mark.err;
        EXPECT_NE(mark.err.find("talveno reconcile: The account has an unfinished change that it "
                                "cannot trust"),
                  std::string::npos)
            << mark.err;
        Ended plain = run_binary({"export"});
        EXPECT_EQ(plain.status, 2);
        EXPECT_NE(plain.err.find("checking.txn"), std::string::npos) << plain.err;

        EXPECT_EQ(read_file(victim), "VICTIM");
        EXPECT_EQ(read_file("checking.act"), act);
        EXPECT_EQ(read_file(temp), "PLANTED");
        EXPECT_EQ(read_file(INTENT_RECORD_NAME), record);
    }
}

// The start leaves every file but its own dead leftovers where it was.
TEST_F(AccountGuardBinary, TheStartRemovesOnlyItsOwnLeftovers) {
    const std::string dead = std::to_string(dead_process_id());
    const std::string own = ".checking.act." + dead + ".3.tmp";
    const std::vector<std::string> users = {".vacation.2024.1.tmp", ".notes.2.7.tmp",
                                            ".checking.act.tmp", ".photo." + dead + ".1.tmp"};
    write_file(own, "half");
    for (const std::string& name : users) write_file(name, "mine");
    Ended start = run_binary({});
    EXPECT_EQ(start.status, 2) << start.err;  // no terminal: after the start's work
    EXPECT_FALSE(path_exists(own));
    for (const std::string& name : users) EXPECT_EQ(read_file(name), "mine") << name;
}

// flock refused by the file system: the run is refused, status 13, before
// the terminal is touched, never carried on unguarded.
TEST_F(AccountGuardBinary, FileSystemWithoutLocksRefusesTheStart) {
    const std::string err_path = outside.path() + "/err";
    int status = run_with_failing_calls(
        [&] {
            int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            int in = open("/dev/null", O_RDONLY);
            dup2(in, 0);
            dup2(in, 1);
            dup2(err, 2);
            // A sanitizer build's leak check cannot run in a traced process.
            const char* options = std::getenv("ASAN_OPTIONS");
            std::string with = std::string(options ? options : "") + ":detect_leaks=0";
            setenv("ASAN_OPTIONS", with.c_str(), 1);
            execl(TALVENO_BINARY, TALVENO_BINARY, static_cast<char*>(nullptr));
            return 127;
        },
        [](pid_t, const user_regs_struct& regs) {
            return static_cast<long>(regs.orig_rax) == SYS_flock ? ENOLCK : 0;
        });
    EXPECT_EQ(status, EXIT_ACCOUNT_IN_USE);
    std::string err = read_file(err_path);
    EXPECT_NE(err.find("The account's lock file " + account + "/checking.lck (owner "),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("the file system refuses locks"), std::string::npos) << err;
}

// A lock file another user left at 0600: the start is refused with 13 and
// `reconcile --mark` names the lock file instead of calling the directory
// unwritable.
TEST_F(AccountGuardBinary, LockFileThisUserCannotOpen) {
    if (geteuid() != 0) GTEST_SKIP() << "a second user needs root";
    const uid_t user = 4321;
    ASSERT_EQ(chmod(outside.path().c_str(), 0777), 0);
    ASSERT_EQ(chown(".", user, user), 0);
    ASSERT_EQ(chown("checking.act", user, user), 0);
    int fd = open(ACCOUNT_LOCK_NAME, O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    close(fd);
    Ended start = run_binary({}, user);
    EXPECT_EQ(start.status, EXIT_ACCOUNT_IN_USE) << start.err;
    EXPECT_NE(start.err.find("The account's lock file " + account +
                             "/checking.lck (owner root, mode 0600) cannot be opened"),
              std::string::npos)
        << start.err;
    Ended mark = run_binary({"reconcile", "--mark", outside.path() + "/stmt.csv"}, user);
    EXPECT_EQ(mark.status, 2);
    EXPECT_EQ(mark.err.find("cannot be written"), std::string::npos) << mark.err;
    EXPECT_NE(mark.err.find("checking.lck (owner root, mode 0600) cannot be opened"),
              std::string::npos)
        << mark.err;
}

// export and reconcile refuse an active file larger than any account file
// can be, with the program's status for it, without reading it.
TEST_F(AccountGuardBinary, ReadersRefuseAFileOverOneMebibyte) {
    write_file("checking.act", active_text() + std::string(1024 * 1024, ' '));
    Ended exported = run_binary({"export"});
    EXPECT_EQ(exported.status, 32) << exported.err;
    EXPECT_NE(exported.err.find("checking.act: larger than any account file can be (1 MiB)"),
              std::string::npos)
        << exported.err;
    EXPECT_EQ(exported.out, "");
    Ended reconciled = run_binary({"reconcile", outside.path() + "/stmt.csv"});
    EXPECT_EQ(reconciled.status, 32) << reconciled.err;
    // checks keeps its own statuses: 2 for a series it cannot read.
    Ended checked = run_binary({"checks"});
    EXPECT_EQ(checked.status, 2) << checked.err;
    EXPECT_NE(checked.err.find("checking.act: larger than any account file can be (1 MiB)"),
              std::string::npos)
        << checked.err;
    EXPECT_EQ(checked.out, "");
}

// A child holding the series lock of the current directory until stopped.
struct SeriesHolder : HoldingChild {
    explicit SeriesHolder(bool exclusive)
        : HoldingChild([exclusive] {
              int fd = -1;
              return lock_series(".", exclusive, fd) == SERIES_LOCK_OK && fd >= 0;
          }) {}
};

// The readers share the series lock: refused while a save holds it, never
// while another reader does, nor while talveno merely has the account open.
TEST_F(AccountGuardBinary, ReadersWaitForASaveOnly) {
    {
        SeriesHolder save(true);
        ASSERT_GT(save.pid, 0);
        Ended exported = run_binary({"export"});
        EXPECT_EQ(exported.status, 2);
        EXPECT_NE(exported.err.find("a save of the account is being made; try again"),
                  std::string::npos)
            << exported.err;
        EXPECT_EQ(exported.out, "");
        Ended reconciled = run_binary({"reconcile", outside.path() + "/stmt.csv"});
        EXPECT_EQ(reconciled.status, 2);
        EXPECT_NE(reconciled.err.find("a save of the account is being made"), std::string::npos)
            << reconciled.err;
        Ended checked = run_binary({"checks"});
        EXPECT_EQ(checked.status, 2);
        EXPECT_NE(checked.err.find("a save of the account is being made"), std::string::npos)
            << checked.err;
        EXPECT_EQ(checked.out, "");
    }
    {
        SeriesHolder reader(false);
        ASSERT_GT(reader.pid, 0);
        Ended exported = run_binary({"export"});
        EXPECT_EQ(exported.status, 0) << exported.err;
        EXPECT_NE(exported.out.find("checking.act,1,"), std::string::npos) << exported.out;
    }
    HoldingChild editor([] { return acquire_account_lock() == LOCK_ACQUIRED; });
    ASSERT_GT(editor.pid, 0);
    Ended exported = run_binary({"export"});
    EXPECT_EQ(exported.status, 0) << exported.err;
}

// Comments and names from the account's files reach the terminal only
// through the sanitizer: in the report and in the messages alike.
TEST_F(AccountGuardBinary, TextFromTheAccountNeverReachesTheTerminalRaw) {
    write_file("checking.act",
               series_file_text("checking.act", "checking.act", true, 2, 101, 500, "Carry-over.",
                                "\x1b]2;OWNED\x07\x9b"
                                "2J"));
    Ended reconciled = run_binary({"reconcile", outside.path() + "/stmt.csv"});
    EXPECT_EQ(reconciled.status, 1) << reconciled.err;
    // A stored comment is shown as the register shows it: code page 437 glyphs.
    EXPECT_NE(reconciled.out.find("\u2190]2;OWNED\u2022\u00a22J"), std::string::npos)
        << reconciled.out;
    for (char c : reconciled.out) EXPECT_FALSE(c == '\x1b' || c == '\x07' || c == '\x9b');

    write_file("checking.act",
               series_file_text("\x1b[2J\x1b[H", "checking.act", true, 2, 101, 500));
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"export"}, std::vector<std::string>{"checks"},
          std::vector<std::string>{"reconcile", outside.path() + "/stmt.csv"}}) {
        // A header naming no file of the series is damage, refused as such.
        Ended refused = run_binary(args);
        EXPECT_EQ(refused.status, 2) << args[0];
        EXPECT_NE(refused.err.find("checking.act: not an account file of this program"),
                  std::string::npos)
            << refused.err;
        EXPECT_EQ(refused.err.find('\x1b'), std::string::npos) << args[0];
    }

    // A path named with escape sequences is shown plain in the message.
    Ended missing = run_binary({"reconcile", outside.path() + "/\x1b[2Jnov.csv"});
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.err.find("?[2Jnov.csv"), std::string::npos) << missing.err;
    EXPECT_EQ(missing.err.find('\x1b'), std::string::npos) << missing.err;
}

}  // namespace
