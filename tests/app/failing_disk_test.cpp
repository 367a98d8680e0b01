// Saves, a series update, a continuation and a conversion on a disk that will
// not take the bytes: a file size limit, a full file system, a read-only one,
// and a disk full at each single write in turn. A save must report the file
// and the reason and leave every file and the Register as they were; a
// conversion or a new account, before any editing, ends with its message and
// status. Every file stays as it was.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/user.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <map>
#include <string>

#include "app/file_full.h"
#include "app/main_loop.h"
#include "app/new_account.h"
#include "app/save_notice.h"
#include "console/clock.h"
#include "console/console.h"
#include "console/headless.h"
#include "files/account_file.h"
#include "files/save.h"
#include "files/series.h"
#include "files/transaction.h"
#include "register/register.h"
#include "support/child_run.h"
#include "support/failing_calls.h"
#include "support/scenario.h"
#include "support/test_support.h"

namespace {

ChildEnd run_child(const std::function<int()>& body) {
    return ::run_child([&] { _exit(body()); }, 20, false);
}

// One operation: the files it starts from, what it loads first, what it does.
struct Operation {
    const char* what;
    Files files;
    std::function<void()> prepare;  // in the test process, before the disk fails
    std::function<int()> run;       // in the child, on the failing disk: its exit status
    int status = SAVE_FAILED;       // how it must end
};

// A save through its result: on SAVE_FAILED the Register must be back as it
// was before (99 otherwise), and the file and reason go to standard error.
int kept_register(const std::function<int()>& save) {
    const std::string text = format_account_text();
    const uint8_t active = is_active_file;
    const std::string stamp = std::string(reg.last_date) + reg.last_time;
    int result = save();
    if (result == SAVE_FAILED) {
        if (format_account_text() != text || is_active_file != active ||
            stamp != std::string(reg.last_date) + reg.last_time)
            return 99;
        std::fprintf(stderr, "%s: %s\n", write_problem.file.c_str(), write_problem_reason());
    }
    return result;
}

std::vector<Operation> operations() {
    std::vector<Operation> ops;
    ops.push_back(
        {"save of the active file",
         {{"checking.act", series_file_text("checking.act", "checking.act", true, 30, 101, 500)},
          {"checking.old", series_file_text("checking.act", "checking.act", true, 29, 101, 500)}},
         [] {
             load_as("checking.act");
             reg.slots[4].amount = make_money('-', 7, 0);
             apply_row_change(4, true);
         },
         [] {
             return kept_register(
                 [] { return save_register_file("checking.act", "checking.old", "checking.bad"); });
         }});
    ops.push_back(
        {"update of a series",
         {{"checking.001", series_file_text("checking.act", "checking.002", false, 40, 101, 900)},
          {"checking.002", series_file_text("checking.001", "checking.act", false, 80, 141, 860)},
          {"checking.act", series_file_text("checking.002", "checking.act", true, 5, 221, 780)}},
         [] {
             load_as("checking.001");
             reg.slots[2].amount = make_money('-', 99, 0);
             apply_row_change(2, true);
         },
         [] {
             return kept_register(
                 [] { return save_series("checking.001", "checking.old", "checking.bad"); });
         }});
    ops.push_back(
        {"continuation into a new file",
         {{"checking.001", series_file_text("checking.act", "checking.act", false, 499, 101, 5000)},
          {"checking.act", series_file_text("checking.001", "checking.act", true, 499, 600, 4501)}},
         [] {
             load_as("checking.act");
             Entry& e = reg.slots[499];
             e.amount = make_money('-', 3, 0);
             accumulate_row(TOTAL_COLUMN, 499);
             e.balance = reg.slots[498].balance;
             ready_next_row(499, true);
             loop_view.current_index = 499;
             loop_view.screen_row = 17;
             loop_view.top_index = 482;
             std::strcpy(loop_view.file_name, "checking.act");
         },
         [] { return kept_register([] { return close_full_file(499); }); }});
    ops.push_back({"conversion of a version-1 file",
                   {{"checking.act", version1_file_text(700, 701, 900)}},
                   [] {},
                   [] {
                       headless_reset();
                       headless_type("Y");
                       open_as("checking.act");
                       return 0;
                   },
                   EXIT_CANNOT_SAVE});
    ops.push_back({"creation of a new account",
                   {},
                   [] {},
                   [] {
                       fresh_register(true);
                       headless_reset();
                       headless_type("101");
                       headless_push_keys({CODE_ENTER});
                       headless_type("y500+y");
                       create_new_account("checking.act");
                       return 0;
                   },
                   EXIT_CANNOT_CREATE_ACCOUNT});
    return ops;
}

void put_files(const Files& files) {
    for (const auto& [name, bytes] : files) write_file(name, bytes);
}

class FailingDisk : public ::testing::Test {
  protected:
    void SetUp() override {
        console_start_headless();
        headless_reset();
        clock_fix("06/16/90", "09:05:07");
    }
    void TearDown() override {
        clock_fix("", "");
        if (mounted_) {
            if (chdir("/") == 0 && umount2(dir_.path().c_str(), MNT_DETACH) == 0) mounted_ = false;
            if (chdir(dir_.path().c_str()) != 0)
                ADD_FAILURE() << "cannot return to the test directory";
        }
    }

    // A small file system of its own over the test directory, private to this
    // process. False when the system does not allow it.
    bool mount_small_disk(std::string& why) {
        if (!private_mounts_) {
            if (unshare(CLONE_NEWNS) != 0 ||
                mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
                why = std::string("no private mount namespace: ") + std::strerror(errno);
                return false;
            }
            private_mounts_ = true;
        }
        if (mount("talveno-test", dir_.path().c_str(), "tmpfs", 0, "size=512k,nr_inodes=64") != 0) {
            why = std::string("cannot mount a small file system: ") + std::strerror(errno);
            return false;
        }
        mounted_ = true;
        return chdir(dir_.path().c_str()) == 0;
    }

    bool remount_read_only() {
        return mount("talveno-test", dir_.path().c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY,
                     nullptr) == 0;
    }

    // Fills what space is left with one file; returns its name.
    std::string fill_disk() {
        const std::string name = "zz-filler";
        FILE* f = std::fopen(name.c_str(), "wb");
        std::string block(4096, 'f');
        while (f && std::fwrite(block.data(), 1, block.size(), f) == block.size()) {
        }
        if (f) std::fclose(f);
        return name;
    }

    void expect_refused(const Operation& op, const ChildEnd& end, const Files& before, int status,
                        const char* message) {
        SCOPED_TRACE(op.what);
        EXPECT_EQ(end.status, status) << end.err;
        EXPECT_NE(end.err.find(message), std::string::npos) << end.err;
        EXPECT_EQ(files_here(), before) << "files changed";
    }

    TempDir dir_;
    bool mounted_ = false;
    static bool private_mounts_;
};

bool FailingDisk::private_mounts_ = false;

const char* const CHECK_DISK = "Please check disk.";

// What a refusal says: a save names the reason, the others their message.
const char* told(const Operation& op, const char* reason) {
    return op.status == SAVE_FAILED ? reason : CHECK_DISK;
}

TEST_F(FailingDisk, FileSizeLimit) {
    for (const Operation& op : operations()) {
        for (const auto& [name, bytes] : files_here()) unlink(name.c_str());
        put_files(op.files);
        op.prepare();
        const Files before = files_here();
        ChildEnd end = run_child([&] {
            signal(SIGXFSZ, SIG_IGN);
            rlimit small{100, 100};  // smaller than any file written here
            setrlimit(RLIMIT_FSIZE, &small);
            return op.run();
        });
        expect_refused(op, end, before, op.status, told(op, "the disk is full"));
    }
}

// The limit lets the first file of a walk through but not the second: the
// update is one change, so every file stays as it was, the first one too.
TEST_F(FailingDisk, FileSizeLimitPartWayThroughASeries) {
    Operation op = operations()[1];
    put_files(op.files);
    op.prepare();
    const Files before = files_here();
    const rlim_t limit = before.at("checking.001").size() + 200;  // checking.002 grows past it
    ChildEnd end = run_child([&] {
        signal(SIGXFSZ, SIG_IGN);
        rlimit small{limit, limit};
        setrlimit(RLIMIT_FSIZE, &small);
        return op.run();
    });
    EXPECT_EQ(end.status, SAVE_FAILED) << end.err;
    EXPECT_NE(end.err.find("checking.002"), std::string::npos) << end.err;
    EXPECT_EQ(files_here(), before) << "a file changed or a temporary file was left";
}

TEST_F(FailingDisk, FullFileSystem) {
    std::string why;
    if (!mount_small_disk(why)) GTEST_SKIP() << why;
    for (const Operation& op : operations()) {
        for (const auto& [name, bytes] : files_here()) unlink(name.c_str());
        put_files(op.files);
        ASSERT_EQ(files_here(), op.files) << "the small disk is too small for " << op.what;
        op.prepare();
        fill_disk();
        const Files before = files_here();
        ChildEnd end = run_child(op.run);
        expect_refused(op, end, before, op.status, told(op, "the disk is full"));
    }
}

TEST_F(FailingDisk, ReadOnlyFileSystem) {
    std::string why;
    for (const Operation& op : operations()) {
        if (!mount_small_disk(why)) GTEST_SKIP() << why;
        put_files(op.files);
        op.prepare();
        ASSERT_TRUE(remount_read_only()) << std::strerror(errno);
        const Files before = files_here();
        ChildEnd end = run_child(op.run);
        // A file that cannot be written is refused when it is opened.
        bool loads_first = std::strcmp(op.what, "conversion of a version-1 file") == 0;
        if (loads_first) {
            expect_refused(op, end, before, EXIT_CANNOT_OPEN_ACCOUNT, "Please check file.");
        } else {
            expect_refused(op, end, before, op.status, told(op, "the disk is read-only"));
        }
        ASSERT_EQ(chdir("/"), 0);
        ASSERT_EQ(umount2(dir_.path().c_str(), MNT_DETACH), 0);
        mounted_ = false;
    }
}

// Regression, a fault found here and since fixed: a save writes the new contents into a new file,
// created with the default mode, so an account file the user made private (0600) becomes readable
// by everyone (0644 under the usual umask) at its first save. The mode of the file being replaced
// is kept, also through the series walk.
TEST_F(FailingDisk, RegressSaveKeepsTheFileMode) {
    Operation op = operations()[1];
    put_files(op.files);
    for (const auto& [name, bytes] : op.files) ASSERT_EQ(chmod(name.c_str(), 0600), 0);
    op.prepare();
    mode_t previous = umask(022);
    ChildEnd end = run_child(op.run);
    umask(previous);
    ASSERT_EQ(end.status, 0) << end.err;
    for (const auto& [name, bytes] : op.files) {
        struct stat st;
        ASSERT_EQ(stat(name.c_str(), &st), 0) << name;
        EXPECT_NE(read_file(name), bytes) << name << " was not saved";
        EXPECT_EQ(st.st_mode & 0777, 0600u) << name << " lost its mode";
    }
}

// The continuation names the file it closes after the active file's
// prev_file. An active file older than its series (put back from a backup,
// or with a damaged link) would close over a closed file that holds other
// rows, and the backup rotation of the two saves that follow would drop
// those rows for good.
TEST_F(FailingDisk, ContinuationNeverClosesOverAnExistingFile) {
    Operation op = operations()[2];  // active file full, prev_file checking.001
    put_files(op.files);
    const std::string second =
        series_file_text("checking.001", "checking.act", false, 499, 600, 4501);
    write_file("checking.002", second);
    op.prepare();
    ChildEnd end = run_child([] {
        continue_in_new_file(loop_view);
        return 0;
    });
    EXPECT_LT(end.status, 1000) << end.err;
    EXPECT_EQ(read_file("checking.002"), second) << "the existing checking.002 was closed over";
    EXPECT_EQ(read_file("checking.act"), op.files.at("checking.act"));
}

// --- a disk that is full at one write, for every write in turn -----------

struct FullDiskRun {
    int status;  // the child's exit status, or 1000 + signal
    int calls;   // writing calls it made
};

// Runs op in a traced child in which writing call number fail_at (0: none)
// fails with ENOSPC, as a disk that has just filled up. Without links, every
// link call fails with EPERM as on vfat (not counted: it writes nothing).
FullDiskRun run_with_disk_full_at(const std::function<int()>& op, int fail_at,
                                  bool without_links = false) {
    FullDiskRun run{-1, 0};
    auto quiet = [&op] {
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 2);
        return op();
    };
    run.status = run_with_failing_calls(quiet, [&](pid_t, const user_regs_struct& regs) {
        if (!writes_to_disk(regs)) return 0;
        long nr = static_cast<long>(regs.orig_rax);
        if (without_links && (nr == SYS_link || nr == SYS_linkat)) return EPERM;
        return ++run.calls == fail_at ? ENOSPC : 0;
    });
    return run;
}

void restore(const Files& files) {
    for (const auto& [name, bytes] : files_here()) unlink(name.c_str());
    for (const auto& [name, bytes] : files) write_file(name, bytes);
}

// A three-file series update, a continuation and a conversion into two
// files, with the disk full at each of their writes in turn, on a disk with
// links and on one without (the backups then made by copying): the save
// fails with every file as before (the Register too), or it goes through (a
// write it can do without, such as the backup link) and the next start shows
// every file as after; never a mix. A conversion that fails ends with 16.
TEST_F(FailingDisk, DiskFullAtEachWriteOfASeriesChange) {
    struct Sweep {
        size_t operation;
        int failed;  // the status of a refused change
    };
    for (const Sweep sweep :
         {Sweep{1, SAVE_FAILED}, Sweep{2, SAVE_FAILED}, Sweep{3, EXIT_CANNOT_SAVE}}) {
        for (bool without_links : {false, true}) {
            Operation op = operations()[sweep.operation];
            SCOPED_TRACE(std::string(op.what) + (without_links ? ", without links" : ""));
            restore(op.files);
            op.prepare();
            const Files before = files_here();
            FullDiskRun full = run_with_disk_full_at(op.run, 0, without_links);
            ASSERT_EQ(full.status, SAVE_OK);
            const Files after = files_here();
            ASSERT_NE(after, before);
            int failed = 0;
            for (int n = 1; n <= full.calls; ++n) {
                SCOPED_TRACE("disk full at write " + std::to_string(n) + " of " +
                             std::to_string(full.calls));
                restore(before);
                op.prepare();
                FullDiskRun run = run_with_disk_full_at(op.run, n, without_links);
                EXPECT_GE(run.calls, n) << "the write that was to fail was not reached";
                EXPECT_EQ(recover_transactions(), 0);
                const Files now = files_here();
                if (run.status == sweep.failed && now == before) {
                    ++failed;
                } else if (run.status == SAVE_OK || run.status == SAVE_NOT_DURABLE ||
                           run.status == SAVE_UNFINISHED || run.status == sweep.failed) {
                    // A conversion ends with 16 after its renames too.
                    EXPECT_EQ(now, after) << "status " << run.status;
                } else {
                    ADD_FAILURE() << "ended with status " << run.status;
                }
                if (::testing::Test::HasFailure()) return;
            }
            EXPECT_GT(failed, full.calls / 2) << "most writes are ones a save cannot do without";
            std::printf("[ full disk ] %s%s: %d writes, %d refused the change\n", op.what,
                        without_links ? " (no links)" : "", full.calls, failed);
        }
    }
}

// --- the one flush of a change of several files ---------------------------

// The file a traced child's descriptor is open on, by its base name.
std::string base_of_fd(pid_t pid, unsigned long long fd) {
    char link[64];
    std::snprintf(link, sizeof link, "/proc/%d/fd/%llu", static_cast<int>(pid), fd);
    char target[4096];
    ssize_t n = readlink(link, target, sizeof target - 1);
    if (n <= 0) return "";
    target[n] = '\0';
    const char* slash = std::strrchr(target, '/');
    return slash ? slash + 1 : target;
}

// A temporary file of an account file, not of the intent record.
bool account_temporary(const std::string& base) {
    return is_temporary_name(base.c_str()) && base.find(INTENT_RECORD_NAME) == std::string::npos;
}

// What a traced save did in order: 'S' a syncfs, 'F' an fsync of an account
// file's temporary file, 'R' a rename.
std::string flush_order(const std::function<int()>& op, int& status) {
    std::string order;
    status = run_with_failing_calls(op, [&](pid_t pid, const user_regs_struct& regs) {
        long nr = static_cast<long>(regs.orig_rax);
        if (nr == SYS_syncfs) order += 'S';
        if ((nr == SYS_fsync || nr == SYS_fdatasync) &&
            account_temporary(base_of_fd(pid, regs.rdi)))
            order += 'F';
        if (nr == SYS_rename || nr == SYS_renameat || nr == SYS_renameat2) order += 'R';
        return 0;
    });
    return order;
}

// A change of several files syncs none of its files alone: one syncfs, and
// only then the renames (the intent record's first). A save of one file syncs
// it alone, before its rename, as it always did.
TEST_F(FailingDisk, SeveralFilesAreFlushedTogetherBeforeAnyRename) {
    struct Case {
        size_t operation;
        const char* order;
    };
    for (const Case c : {Case{0, "FRR"}, Case{1, "SRRRRR"}, Case{2, "SRRRRR"}}) {
        Operation op = operations()[c.operation];
        SCOPED_TRACE(op.what);
        restore(op.files);
        op.prepare();
        int status = -1;
        EXPECT_EQ(flush_order(op.run, status), c.order);
        EXPECT_EQ(status, SAVE_OK);
    }
}

// The batched flush refused, by a kernel or file system without syncfs or by
// a disk that reports a failed write through it: each file is then synced by
// itself, and the save goes through when they all are; a failure of any of
// them, or of a file's close, is a failed save with every file as it was.
TEST_F(FailingDisk, BatchedFlushThatFailsFallsBackToEachFile) {
    struct Case {
        const char* what;
        int syncfs_error;
        int fsync_error;  // of the fail_at-th fsync of an account file's temporary file
        int close_error;  // of the fail_at-th close of one
        bool saved;
    };
    const Case cases[] = {
        {"no syncfs", ENOSYS, 0, 0, true},
        {"syncfs reports a failed write, each file synced", EIO, 0, 0, true},
        {"syncfs and then a file's own fsync fail", EIO, EIO, 0, false},
        {"a file's close reports a failed write", 0, 0, EIO, false},
    };
    for (size_t operation : {size_t{1}, size_t{2}}) {
        Operation op = operations()[operation];
        restore(op.files);
        op.prepare();
        const Files before = files_here();
        int status = -1;
        ASSERT_EQ(flush_order(op.run, status), "SRRRRR");
        const Files after = files_here();
        ASSERT_NE(after, before);
        const int files = 3;  // the two changes write three files each
        for (const Case& c : cases) {
            for (int fail_at = 1; fail_at <= (c.saved ? 1 : files); ++fail_at) {
                SCOPED_TRACE(std::string(op.what) + ", " + c.what + ", file " +
                             std::to_string(fail_at));
                restore(before);
                op.prepare();
                int fsyncs = 0;
                int closes = 0;
                int syncfs_calls = 0;
                int end = run_with_failing_calls(op.run, [&](pid_t pid, const user_regs_struct& r) {
                    long nr = static_cast<long>(r.orig_rax);
                    if (nr == SYS_syncfs) {
                        ++syncfs_calls;
                        return c.syncfs_error;
                    }
                    if (nr != SYS_fsync && nr != SYS_close) return 0;
                    if (!account_temporary(base_of_fd(pid, r.rdi))) return 0;
                    if (nr == SYS_fsync) return ++fsyncs == fail_at ? c.fsync_error : 0;
                    return ++closes == fail_at ? c.close_error : 0;
                });
                EXPECT_EQ(recover_transactions(), 0);
                // The first file is held open to the flush, and closed
                // last; a later file's close fails its add, before any flush.
                EXPECT_EQ(syncfs_calls, c.close_error != 0 && fail_at < files ? 0 : 1);
                if (c.saved) {
                    EXPECT_EQ(end, SAVE_OK);
                    EXPECT_EQ(files_here(), after);
                    EXPECT_GE(fsyncs, files) << "the files were not synced one by one";
                } else {
                    EXPECT_EQ(end, SAVE_FAILED);
                    EXPECT_EQ(files_here(), before);
                }
                if (::testing::Test::HasFailure()) return;
            }
        }
    }
}

// A save at quit cut short at each write in turn: refused, it returns to
// editing with every file as before; cut off after its intent record, with
// part of the change in place, it ends with 16 (going on would show and save
// a series that is neither before nor after) and the next start completes it.
TEST_F(FailingDisk, QuitWhoseSaveIsCutShortAtEachWrite) {
    Operation op = operations()[1];
    auto prepare = [&] {
        op.prepare();
        std::strcpy(loop_view.file_name, "checking.001");
        last_save_failed = false;
    };
    auto quit = [] {
        headless_reset();
        headless_type("yx");  // save at quit; a key for a message
        quit_program();
        return 50;  // back to editing
    };
    restore(op.files);
    prepare();
    const Files before = files_here();
    FullDiskRun full = run_with_disk_full_at(quit, 0);
    ASSERT_EQ(full.status, 0);
    const Files after = files_here();
    int refused = 0;
    int unfinished = 0;
    for (int n = 1; n <= full.calls; ++n) {
        SCOPED_TRACE("disk full at write " + std::to_string(n) + " of " +
                     std::to_string(full.calls));
        restore(before);
        prepare();
        FullDiskRun run = run_with_disk_full_at(quit, n);
        bool record_left = path_exists(INTENT_RECORD_NAME);
        EXPECT_EQ(recover_transactions(), 0);
        const Files now = files_here();
        if (record_left) {
            ++unfinished;
            EXPECT_EQ(run.status, EXIT_CANNOT_SAVE) << "the run went on over a half-done change";
            EXPECT_EQ(now, after);
        } else if (run.status == 50) {
            ++refused;
            EXPECT_EQ(now, before);
        } else {
            EXPECT_EQ(run.status, 0);
            EXPECT_EQ(now, after);
        }
        if (::testing::Test::HasFailure()) return;
    }
    EXPECT_GT(refused, 0);
    EXPECT_GT(unfinished, 0) << "no write was cut off after the intent record";
}

// The continuation refused by the disk: the message is told, and the full
// file is back on the screen with slot 499 as when the continuation is
// declined, where editing goes on.
TEST_F(FailingDisk, RefusedContinuationKeepsTheFullFile) {
    Operation op = operations()[2];
    put_files(op.files);
    op.prepare();
    const Files before = files_here();
    const Register typed_register = reg;
    drop_last_slot_amount();
    const std::string declined = format_account_text();
    const Entry declined_row = reg.slots[499];
    reg = typed_register;
    ChildEnd end = run_child([&] {
        signal(SIGXFSZ, SIG_IGN);
        rlimit small{100, 100};
        setrlimit(RLIMIT_FSIZE, &small);
        headless_reset();
        headless_type("x");  // the key that takes the message away
        continue_in_new_file(loop_view);
        if (headless_keys_left() != 0) return 10;  // no message was shown
        if (format_account_text() != declined || is_active_file != 1) return 11;
        if (loop_view.current_index != 499 || std::strcmp(loop_view.file_name, "checking.act") != 0)
            return 12;
        const Entry& row = reg.slots[499];
        if (row.amount.dollars != 0 || row.amount.sign != '+' ||
            row.number != declined_row.number || row.total.dollars != declined_row.total.dollars)
            return 13;
        return 0;
    });
    EXPECT_EQ(end.status, 0) << end.err;
    EXPECT_EQ(files_here(), before);
}

}  // namespace
