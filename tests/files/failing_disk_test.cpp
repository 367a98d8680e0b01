// Saves, a series update, a continuation and a conversion on a disk that will
// not take the bytes: a file size limit, a full file system and a read-only
// one. Each must end with a clear message and a non-zero status, and leave
// every file as it was.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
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
#include "console/clock.h"
#include "console/console.h"
#include "console/headless.h"
#include "files/account_file.h"
#include "files/save.h"
#include "files/series.h"
#include "register/register.h"
#include "support/child_run.h"
#include "support/test_support.h"

namespace {

ChildEnd run_child(const std::function<void()>& body) {
    return ::run_child(body, 20, false);
}

std::string entry(char mark, unsigned number, char sign, unsigned long dollars, unsigned long total,
                  unsigned long balance, const char* comment) {
    char line[160];
    std::snprintf(line, sizeof line,
                  "\"%c\"%u  \"%c\"%lu.0  \"+\"%lu.0  \"+\"%lu.0  \"%-19.19s\" \r\n", mark, number,
                  sign, dollars, total, balance, comment);
    return line;
}

// `rows` checks of 1.00 numbered on from `first` after a row 0 carrying `start`.
std::string series_file(const char* prev, const char* next, bool active, unsigned rows,
                        unsigned first, unsigned long start) {
    char head[128];
    std::snprintf(head, sizeof head, "2.00  %12s  %12s \r\n%4u   06/15/90   14:30:00\r\n", prev,
                  next, active ? rows : rows + 1);
    std::string text = head;
    text += entry(' ', first - 1, '+', 0, start, start, "Carry-over.");
    for (unsigned i = 1; i <= rows; ++i)
        text += entry(' ', first - 1 + i, '-', 1, start - i, start, "groceries");
    if (active) text += entry(' ', first + rows, '-', 0, start - rows, start, " ");
    return text;
}

std::string version1_file(unsigned n) {
    char head[128];
    std::snprintf(head, sizeof head,
                  "1.00  checking.act  checking.act \r\n%4u   06/15/90   14:30:00\r\n", n);
    std::string text = head;
    for (unsigned i = 0; i <= n; ++i) {
        char line[160];
        std::snprintf(line, sizeof line,
                      "\" \"%u  \"-\"1.0  \"+\"%u.0  \"+\"900.0  \"%-20.20s\" \r\n",
                      i ? 100 + i : 0, 900 - i, "twenty characters!!!");
        text += line;
    }
    return text;
}

// One operation: the files it starts from, what it loads first, what it does.
struct Operation {
    const char* what;
    Files files;
    std::function<void()> prepare;  // in the test process, before the disk fails
    std::function<void()> run;      // in the child, on the failing disk
    int status = EXIT_SAVE_CREATE;  // how it must end
};

std::vector<Operation> operations() {
    std::vector<Operation> ops;
    ops.push_back(
        {"save of the active file",
         {{"checking.act", series_file("checking.act", "checking.act", true, 30, 101, 500)},
          {"checking.old", series_file("checking.act", "checking.act", true, 29, 101, 500)}},
         [] {
             load_as("checking.act");
             reg.slots[4].amount = make_money('-', 7, 0);
             apply_row_change(4, true);
         },
         [] { save_account_file("checking.act", "checking.old", "checking.bad"); }});
    ops.push_back(
        {"update of a series",
         {{"checking.001", series_file("checking.act", "checking.002", false, 40, 101, 900)},
          {"checking.002", series_file("checking.001", "checking.act", false, 80, 141, 860)},
          {"checking.act", series_file("checking.002", "checking.act", true, 5, 221, 780)}},
         [] {
             load_as("checking.001");
             reg.slots[2].amount = make_money('-', 99, 0);
             apply_row_change(2, true);
         },
         [] { save_and_update_series("checking.001", "checking.old", "checking.bad"); }});
    ops.push_back(
        {"continuation into a new file",
         {{"checking.001", series_file("checking.act", "checking.act", false, 499, 101, 5000)},
          {"checking.act", series_file("checking.001", "checking.act", true, 499, 600, 4501)}},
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
         [] { continue_in_new_file(loop_view); }});
    ops.push_back({"conversion of a version-1 file",
                   {{"checking.act", version1_file(700)}},
                   [] {},
                   [] {
                       headless_reset();
                       headless_type("Y");
                       load_as("checking.act");
                   }});
    ops.push_back({"creation of a new account",
                   {},
                   [] {},
                   [] {
                       clear_register();
                       reset_register_for_load();
                       is_active_file = 1;
                       headless_reset();
                       headless_type("101");
                       headless_push_keys({CODE_ENTER});
                       headless_type("y500+y");
                       create_new_account("checking.act");
                   },
                   EXIT_CREATE_NEW_ACCOUNT});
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
            op.run();
        });
        expect_refused(op, end, before, op.status, CHECK_DISK);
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
        op.run();
    });
    EXPECT_EQ(end.status, EXIT_SAVE_CREATE) << end.err;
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
        expect_refused(op, end, before, op.status, CHECK_DISK);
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
            expect_refused(op, end, before, EXIT_OPEN_FOR_ACCOUNT, "Please check file.");
        } else {
            expect_refused(op, end, before, op.status, CHECK_DISK);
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
    const std::string second = series_file("checking.001", "checking.act", false, 499, 600, 4501);
    write_file("checking.002", second);
    op.prepare();
    ChildEnd end = run_child(op.run);
    EXPECT_LT(end.status, 1000) << end.err;
    EXPECT_EQ(read_file("checking.002"), second) << "the existing checking.002 was closed over";
    EXPECT_EQ(read_file("checking.act"), op.files.at("checking.act"));
}

}  // namespace
