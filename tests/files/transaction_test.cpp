// Saves of one or several files as one change, on file systems that are not
// the developer's ext4: no hard links, no modes or owners (vfat, exfat, FUSE,
// SMB), a symbolic link under the account's name, a directory sync that fails.
#include "files/transaction.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/fs.h>
#include <linux/seccomp.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/user.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "console/clock.h"
#include "console/console.h"
#include "console/headless.h"
#include "files/account_file.h"
#include "files/save.h"
#include "register/register.h"
#include "support/child_run.h"
#include "support/failing_calls.h"
#include "support/fixtures.h"
#include "support/saves.h"
#include "support/test_support.h"

namespace {

// Makes each listed system call fail with its errno in this process, as a
// file system without that operation answers.
void refuse_calls(const std::vector<std::pair<long, int>>& calls) {
    std::vector<sock_filter> code;
    auto stmt = [&](unsigned short c, unsigned k) { code.push_back(sock_filter{c, 0, 0, k}); };
    auto jump = [&](unsigned short c, unsigned k, unsigned char t, unsigned char f) {
        code.push_back(sock_filter{c, t, f, k});
    };
    stmt(BPF_LD | BPF_W | BPF_ABS, static_cast<unsigned>(offsetof(seccomp_data, nr)));
    for (const auto& [nr, error] : calls) {
        jump(BPF_JMP | BPF_JEQ | BPF_K, static_cast<unsigned>(nr), 0, 1);
        stmt(BPF_RET | BPF_K,
             SECCOMP_RET_ERRNO | (static_cast<unsigned>(error) & SECCOMP_RET_DATA));
    }
    stmt(BPF_RET | BPF_K, SECCOMP_RET_ALLOW);
    sock_fprog prog{static_cast<unsigned short>(code.size()), code.data()};
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
        prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &prog) != 0)
        _exit(90);
}

const std::vector<std::pair<long, int>> NO_LINKS = {{SYS_link, EPERM}, {SYS_linkat, EPERM}};
const std::vector<std::pair<long, int>> NO_MODES_EPERM = {
    {SYS_fchmod, EPERM}, {SYS_fchmodat, EPERM}, {SYS_chmod, EPERM},
    {SYS_fchown, EPERM}, {SYS_fchownat, EPERM}, {SYS_chown, EPERM}};
const std::vector<std::pair<long, int>> NO_MODES_ENOSYS = {
    {SYS_fchmod, ENOSYS}, {SYS_fchmodat, ENOSYS}, {SYS_fchown, ENOSYS}, {SYS_fchownat, ENOSYS}};

void three_file_series() {
    write_file("checking.001",
               series_file_text("checking.act", "checking.002", false, 6, 101, 900));
    write_file("checking.002",
               series_file_text("checking.001", "checking.act", false, 4, 107, 894));
    write_file("checking.act", series_file_text("checking.002", "checking.act", true, 3, 111, 890));
}

void change_first_file() {
    load_as("checking.001");
    reg.slots[2].amount = make_money('-', 40, 0);
    apply_row_change(2, true);
}

using Transactions = HeadlessFilesTest;

// The backup names after one change are what saving its rotated files one
// after another, as the plain rotation does it, leaves them.
TEST_F(Transactions, BackupsAsSuccessiveSavesLeaveThem) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> existing;
        std::vector<FileBytes> change;
    };
    const Case cases[] = {
        {"one file", {{"a", "A0"}, {"old", "OLD"}, {"bad", "BAD"}}, {{"a", "A1", true}}},
        {"one new file", {{"old", "OLD"}, {"bad", "BAD"}}, {{"a", "A1", true}}},
        {"a series of three",
         {{"a", "A0"}, {"b", "B0"}, {"c", "C0"}, {"old", "OLD"}},
         {{"a", "A1", true}, {"b", "B1", true}, {"c", "C1", true}}},
        {"a continuation",
         {{"p", "P0"}, {"act", "ACT0"}, {"old", "OLD"}},
         {{"n", "N1", true}, {"p", "P1", false}, {"act", "ACT1", true}}},
        {"a conversion",
         {{"act", "V1"}, {"old", "OLD"}, {"bad", "BAD"}},
         {{"n1", "N1", true}, {"n2", "N2", true}, {"act", "ACT1", true}}},
        {"a change ending in a new file",
         {{"a", "A0"}, {"old", "OLD"}},
         {{"a", "A1", true}, {"z", "Z1", true}}},
        {"files without rotation",
         {{"a", "A0"}, {"old", "OLD"}, {"bad", "BAD"}},
         {{"a", "A1", false}, {"b", "B1", false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& [name, bytes] : files_here()) unlink(name.c_str());
        Files model;
        for (const auto& [name, bytes] : c.existing) {
            write_file(name, bytes);
            model[name] = bytes;
        }
        for (const FileBytes& f : c.change) {
            if (f.rotate) {
                model.erase("bad");
                if (model.count("old")) model["bad"] = model["old"], model.erase("old");
                if (model.count(f.name)) model["old"] = model[f.name], model.erase("bad");
            }
            model[f.name] = f.bytes;
        }
        EXPECT_EQ(save_files_together(c.change, "old", "bad"), WRITE_OK);
        EXPECT_EQ(files_here(), model);
    }
}

int open_descriptors() {
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
        (void)e;
        ++n;
    }
    return n;
}

// "d7/f", or the text "new d7" or "old d7" of it.
std::string numbered(const char* format, int i) {
    char text[32];
    std::snprintf(text, sizeof text, format, i);
    return text;
}

// A change writing in more directories than a batch holds descriptors for
// (through links, say) syncs the files past them alone: it holds no more
// than its few open while it is made, closes every one at the commit or
// when abandoned, and puts every file in place.
TEST_F(Transactions, ChangeInManyDirectoriesHoldsFewDescriptors) {
    constexpr int DIRECTORIES = 40;
    for (bool commit : {true, false}) {
        SCOPED_TRACE(commit ? "committed" : "abandoned");
        const int before = open_descriptors();
        Transaction t;
        transaction_begin(t);
        for (int i = 0; i < DIRECTORIES; ++i) {
            std::filesystem::create_directories(numbered("d%d", i));
            write_file(numbered("d%d/f", i), numbered("old d%d", i));
            const std::string bytes = numbered("new d%d", i);
            ASSERT_EQ(
                transaction_add(t, numbered("d%d/f", i).c_str(), bytes.data(), bytes.size(), false),
                WRITE_OK);
        }
        EXPECT_LE(open_descriptors() - before, 16) << "a descriptor held for each directory";
        EXPECT_GT(open_descriptors() - before, 1) << "no directory held for the flush";
        if (commit) {
            EXPECT_EQ(transaction_commit(t, "", ""), WRITE_OK);
        } else {
            transaction_abandon(t);
        }
        EXPECT_EQ(open_descriptors(), before);
        for (int i = 0; i < DIRECTORIES; ++i)
            EXPECT_EQ(read_file(numbered("d%d/f", i)), numbered(commit ? "new d%d" : "old d%d", i));
    }
}

// Links, modes and owners refused as a vfat, exfat, FUSE or SMB mount
// refuses them: the saves go through, the backups made by copying.
TEST_F(Transactions, FileSystemsWithoutLinksModesOrOwners) {
    const std::pair<const char*, std::vector<std::pair<long, int>>> mounts[] = {
        {"no hard links", NO_LINKS},
        {"modes and owners refused", NO_MODES_EPERM},
        {"modes and owners not implemented", NO_MODES_ENOSYS},
    };
    for (const auto& [what, refused] : mounts) {
        SCOPED_TRACE(what);
        for (const auto& [name, bytes] : files_here()) unlink(name.c_str());
        three_file_series();
        const Files before = files_here();
        change_first_file();
        ChildEnd end = run_child(
            [&] {
                refuse_calls(refused);
                save_and_update_series("checking.001", "checking.old", "checking.bad");
                save_account_file("checking.act", "checking.old", "checking.bad");
            },
            20, false);
        ASSERT_EQ(end.status, 0) << end.err;
        Files now = files_here();
        for (const char* name : {"checking.001", "checking.002", "checking.act"})
            EXPECT_NE(now[name], before.at(name)) << name << " was not saved";
        // The second save's backup is the active file as the first save left it.
        EXPECT_NE(now["checking.old"], before.at("checking.act"));
        EXPECT_EQ(now.count("checking.bad"), 0u);
        EXPECT_EQ(now.size(), 4u) << "a temporary file was left";
    }
}

TEST_F(Transactions, NewAccountWithoutModes) {
    ChildEnd end = run_child(
        [] {
            refuse_calls(NO_MODES_EPERM);
            fresh_register(true);
            std::strcpy(reg.version, "2.00");
            std::strcpy(reg.prev_file, "checking.act");
            std::strcpy(reg.next_file, "checking.act");
            reg.entry_count = 1;
            std::string text = format_account_text();
            if (!write_file_durably("checking.act", text.data(), text.size())) _exit(16);
        },
        20, false);
    EXPECT_EQ(end.status, 0) << end.err;
    EXPECT_TRUE(path_exists("checking.act"));
}

// A checking.act that is a symbolic link is saved through to its target, and
// stays a link.
TEST_F(Transactions, SymbolicLinkIsSavedThroughAndKept) {
    ASSERT_EQ(mkdir("elsewhere", 0755), 0);
    const std::string first = series_file_text("checking.act", "checking.act", true, 3, 101, 500);
    write_file("elsewhere/account.txt", first);
    ASSERT_EQ(symlink("elsewhere/account.txt", "checking.act"), 0);
    load_as("checking.act");
    reg.slots[1].amount = make_money('-', 9, 0);
    apply_row_change(1, true);
    ASSERT_EQ(save_register_file("checking.act", "checking.old", "checking.bad"), SAVE_OK);
    struct stat st;
    ASSERT_EQ(lstat("checking.act", &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link was replaced by a plain file";
    char target[256] = "";
    ASSERT_GT(readlink("checking.act", target, sizeof target - 1), 0);
    EXPECT_STREQ(target, "elsewhere/account.txt");
    EXPECT_EQ(read_file("elsewhere/account.txt"), format_account_text());
    EXPECT_EQ(read_file("checking.old"), first);
    std::filesystem::directory_iterator it("elsewhere");
    std::vector<std::string> there;
    for (const auto& e : it) there.push_back(e.path().filename().string());
    EXPECT_EQ(there, std::vector<std::string>{"account.txt"}) << "a temporary file was left";
}

// Never set-id, sticky or execute bits; owner and group kept where the
// process may set them, and a new file of the series takes them from the
// active file.
TEST_F(Transactions, ModeAndOwnerOfSavedAndNewFiles) {
    write_file("checking.act", series_file_text("checking.act", "checking.act", true, 3, 101, 500));
    ASSERT_EQ(chmod("checking.act", 06777), 0);
    bool root = geteuid() == 0;
    if (root) {
        ASSERT_EQ(chown("checking.act", 1234, 2345), 0);
    }
    load_as("checking.act");
    ASSERT_EQ(save_register_file("checking.act", "checking.old", "checking.bad"), SAVE_OK);
    is_active_file = 0;
    ASSERT_EQ(save_register_file("checking.001", "checking.old", "checking.bad"), SAVE_OK);
    for (const char* name : {"checking.act", "checking.001"}) {
        SCOPED_TRACE(name);
        struct stat st;
        ASSERT_EQ(stat(name, &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0666u);
        if (root) {
            EXPECT_EQ(st.st_uid, 1234u);
            EXPECT_EQ(st.st_gid, 2345u);
        }
    }
    if (!root) std::printf("[ note ] owners not checked: not run as root\n");
}

// A save by another member of the account's group (a family sharing it):
// the new file is the saver's, as it must be, but keeps the group and the
// mode, so the owner and the rest of the group can still open it. Needs
// root to set the scene (another owner) and to become that member.
TEST_F(Transactions, SaveByAnotherGroupMemberKeepsTheGroupAndMode) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    const uid_t owner = 1234, member = 4567;
    const gid_t family = 2345, members_own = 3456;
    ASSERT_EQ(chmod(".", 0777), 0);
    write_file("checking.act", series_file_text("checking.act", "checking.act", true, 3, 101, 500));
    ASSERT_EQ(chown("checking.act", owner, family), 0);
    ASSERT_EQ(chmod("checking.act", 0660), 0);
    load_as("checking.act");
    ChildEnd end = run_child(
        [&] {
            if (setgroups(1, &family) != 0 || setgid(members_own) != 0 || setuid(member) != 0)
                _exit(90);
            umask(077);  // the member's own habit must not narrow the account's mode
            _exit(save_register_file("checking.act", "checking.old", "checking.bad"));
        },
        20, false);
    ASSERT_EQ(end.status, SAVE_OK) << end.err;
    struct stat st;
    ASSERT_EQ(stat("checking.act", &st), 0);
    EXPECT_EQ(st.st_uid, member);
    EXPECT_EQ(st.st_gid, family) << "the group was lost";
    EXPECT_EQ(st.st_mode & 07777, 0660u);
    stamp_save_time();  // as the child did, on the fixed clock
    EXPECT_EQ(read_file("checking.act"), format_account_text());
}

// More than any account file can hold is refused unread, not read whole.
TEST_F(Transactions, FileLargerThanAnyAccountIsRefused) {
    write_file("checking.act", series_file_text("checking.act", "checking.act", true, 3, 101, 500));
    ASSERT_EQ(truncate("checking.act", 2ll << 30), 0);  // 2 GiB, sparse
    EXPECT_EXIT(load_account_file("checking.act"),
                ::testing::ExitedWithCode(EXIT_NOT_A_SERIES_FILE),
                "Spurious file checking.act exists, please delete and start over.");
    write_file("checking.act", std::string(MAX_ACCOUNT_FILE_BYTES + 1, ' '));
    EXPECT_EXIT(load_account_file("checking.act"),
                ::testing::ExitedWithCode(EXIT_NOT_A_SERIES_FILE),
                "Spurious file checking.act exists");
}

// Runs op in a traced child whose fsync of a directory fails with EIO, as a
// network mount may answer after the renames; the child's exit status.
int with_failing_directory_sync(const std::function<int()>& op) {
    return run_with_failing_calls(op, [](pid_t pid, const user_regs_struct& regs) {
        long nr = static_cast<long>(regs.orig_rax);
        if (nr != SYS_fsync && nr != SYS_fdatasync) return 0;
        std::string fd_path = "/proc/" + std::to_string(pid) + "/fd/" + std::to_string(regs.rdi);
        struct stat st;
        return stat(fd_path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? EIO : 0;
    });
}

TEST_F(Transactions, DirectorySyncFailingAfterTheRenamesIsNotAFailedWrite) {
    write_file("checking.act", series_file_text("checking.act", "checking.act", true, 3, 101, 500));
    load_as("checking.act");
    reg.slots[1].amount = make_money('-', 9, 0);
    apply_row_change(1, true);
    int status = with_failing_directory_sync(
        [] { return save_register_file("checking.act", "checking.old", "checking.bad"); });
    ASSERT_EQ(status, SAVE_NOT_DURABLE);
    mark_saved_rows();
    EXPECT_NE(read_file("checking.act"), read_file("checking.old")) << "the save is in place";
    ChildEnd end = run_child(
        [] {
            _exit(with_failing_directory_sync([] {
                save_account_file("checking.act", "checking.old", "checking.bad");
                return 0;
            }));
        },
        20, false);
    EXPECT_EQ(end.status, EXIT_CANNOT_SAVE);
    EXPECT_NE(end.err.find("File checking.act was saved, but the disk did not confirm it"),
              std::string::npos)
        << end.err;
}

// A directory that takes no new file while the file in it is writable: an
// immutable one for root (who ignores modes), a read-only mode otherwise.
TEST_F(Transactions, DirectoryThatCannotBeWrittenIsFound) {
    write_file("checking.act", "x");
    ASSERT_EQ(mkdir("sub", 0755), 0);
    write_file("sub/checking.act", "x");
    EXPECT_TRUE(account_directory_writable("checking.act"));
    bool root = geteuid() == 0;
    int fd = open("sub", O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    int flags = 0;
    if (root) {
        if (ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) GTEST_SKIP() << "no file flags here";
        int immutable = flags | FS_IMMUTABLE_FL;
        if (ioctl(fd, FS_IOC_SETFLAGS, &immutable) != 0) GTEST_SKIP() << "no immutable flag here";
    } else {
        ASSERT_EQ(chmod("sub", 0555), 0);
    }
    EXPECT_FALSE(account_directory_writable("sub/checking.act"));
    EXPECT_EQ(access("sub/checking.act", W_OK), 0) << "the file itself stays writable";
    if (root) {
        ioctl(fd, FS_IOC_SETFLAGS, &flags);
    } else {
        chmod("sub", 0755);
    }
    close(fd);
}

// A later file of the series that cannot be read is a failed save like any
// other: nothing written, the Register as it was, the reason told.
TEST_F(Transactions, LaterFileThatCannotBeReadFailsTheSave) {
    three_file_series();
    const Files before = files_here();
    change_first_file();
    const std::string typed = format_account_text();
    ChildEnd end = run_child(
        [&] {
            refuse_calls({{SYS_read, EIO}});
            int result = save_series("checking.001", "checking.old", "checking.bad");
            if (result != SAVE_FAILED) _exit(10 + result);
            if (format_account_text() != typed || is_active_file != 0) _exit(20);
            if (write_problem.file != "checking.002") _exit(21);
            if (std::string(write_problem_reason()) != "the disk reported an error") _exit(22);
            _exit(0);
        },
        20, false);
    EXPECT_EQ(end.status, 0) << end.err;
    EXPECT_EQ(files_here(), before);
}

}  // namespace
