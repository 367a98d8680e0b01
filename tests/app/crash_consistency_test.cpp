// A save killed at any moment must leave an account that loads, with every
// file either as it was or as the save meant to leave it, and the last good
// contents kept; once the next start has finished or undone what the killed
// run began, a change of several files is there whole or not at all. Each
// operation runs in a traced child that is killed with SIGKILL on entry to
// its n-th file system call, for every n up to the number of such calls the
// whole operation makes.
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <set>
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
#include "files/transaction.h"
#include "register/register.h"
#include "support/child_run.h"
#include "support/saves.h"
#include "support/scenario.h"
#include "support/test_support.h"

namespace {

void restore(const Files& files) {
    for (const auto& [name, bytes] : files_here()) unlink(name.c_str());
    for (const auto& [name, bytes] : files) write_file(name, bytes);
}

bool counted_call(long nr) {
    static const std::set<long> calls = {
        SYS_openat,    SYS_write,  SYS_pwrite64, SYS_writev,    SYS_fsync,
        SYS_fdatasync, SYS_syncfs, SYS_close,    SYS_ftruncate, SYS_renameat,
        SYS_renameat2, SYS_linkat, SYS_unlinkat,
#ifdef SYS_open
        SYS_open,      SYS_rename, SYS_link,     SYS_unlink,    SYS_creat,
#endif
    };
    return calls.count(nr) != 0;
}

struct TracedRun {
    bool completed;  // ran to its end without being killed
    int calls;       // counted calls seen
    int exit_status;
};

// Runs op in a child, killed on entry to counted call number kill_at (0: never).
TracedRun run_traced(const std::function<void()>& op, int kill_at) {
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
        raise(SIGSTOP);
        op();
        _exit(0);  // past the leak checker, which cannot run under a tracer
    }
    TracedRun run{false, 0, -1};
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFSTOPPED(status)) return run;
    ptrace(PTRACE_SETOPTIONS, pid, nullptr,
           reinterpret_cast<void*>(PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL));
    int deliver = 0;
    for (;;) {
        ptrace(PTRACE_SYSCALL, pid, nullptr, reinterpret_cast<void*>(static_cast<long>(deliver)));
        deliver = 0;
        if (waitpid(pid, &status, 0) < 0) return run;
        if (WIFEXITED(status)) {
            run.completed = true;
            run.exit_status = WEXITSTATUS(status);
            return run;
        }
        if (WIFSIGNALED(status)) return run;
        if (!WIFSTOPPED(status)) continue;
        if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
            deliver = WSTOPSIG(status) == SIGSTOP ? 0 : WSTOPSIG(status);
            continue;
        }
        __ptrace_syscall_info info{};
        if (ptrace(PTRACE_GET_SYSCALL_INFO, pid, reinterpret_cast<void*>(sizeof info), &info) <= 0)
            continue;
        if (info.op != PTRACE_SYSCALL_INFO_ENTRY || !counted_call(static_cast<long>(info.entry.nr)))
            continue;
        if (++run.calls == kill_at) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return run;
        }
    }
}

bool tracing_works() {
    TracedRun probe = run_traced([] { close(dup(0)); }, 0);
    return probe.completed && probe.calls >= 1;
}

// --- account files written as text ---------------------------------------

// Every fourth check marked, a quote in each comment.
std::string series_file(const char* prev, const char* next, bool active, unsigned rows,
                        unsigned first, unsigned long start, const char* row0_comment) {
    return series_file_text(prev, next, active, rows, first, start, row0_comment, "rent \"x\"", 4);
}

bool loads(const std::string& name, const std::string& text) {
    fresh_register(name == "checking.act");
    return parse_account_text(text, nullptr) == 0;
}

bool is_temporary(const std::string& name) {
    return name[0] == '.' && name.find(".tmp") != std::string::npos;
}

// The spare backups exist for a moment during each rotation.
bool is_spare_backup(const std::string& name) {
    return name == "checking.bad" || name == "act_prev.bad";
}

class CrashConsistency : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!tracing_works()) GTEST_SKIP() << "ptrace is not permitted here";
        console_start_headless();
        headless_reset();
        clock_fix("06/16/90", "09:05:07");
    }
    void TearDown() override { clock_fix("", ""); }

    // Runs op once to the end from `before` for the files it leaves, then
    // once per kill point, checking each outcome; returns the kill points.
    int sweep(const Files& before, const std::function<void()>& prepare,
              const std::function<void()>& op,
              const std::function<void(const Files&, const Files&, const Files&)>& check) {
        restore(before);
        prepare();
        TracedRun full = run_traced(op, 0);
        EXPECT_TRUE(full.completed);
        EXPECT_EQ(full.exit_status, 0);
        const Files after = files_here();
        EXPECT_GE(full.calls, 2);  // the tracer saw the operation
        for (int n = 1; n <= full.calls; ++n) {
            restore(before);
            prepare();
            TracedRun killed = run_traced(op, n);
            EXPECT_FALSE(killed.completed) << "kill point " << n;
            SCOPED_TRACE("killed at call " + std::to_string(n) + " of " +
                         std::to_string(full.calls));
            // What the next start does, under the lock, before anything else.
            EXPECT_EQ(recover_transactions(), 0);
            Files now = files_here();
            for (const auto& [name, bytes] : now) {
                EXPECT_FALSE(is_temporary(name)) << "temporary file " << name << " left";
                EXPECT_NE(name, INTENT_RECORD_NAME) << "intent record left";
            }
            for (const auto& [name, bytes] : now) {
                bool known = before.count(name) || after.count(name) || is_temporary(name) ||
                             is_spare_backup(name);
                EXPECT_TRUE(known) << "unexpected file " << name;
            }
            check(before, after, now);
            if (::testing::Test::HasFailure()) return n;
        }
        return full.calls;
    }

    TempDir dir;
};

// The file is before or after, and its name is never missing.
void expect_one_of(const Files& before, const Files& after, const Files& now,
                   const std::string& name) {
    auto it = now.find(name);
    if (it == now.end()) {
        EXPECT_FALSE(before.count(name) && after.count(name)) << name << " is missing";
        EXPECT_FALSE(before.count(name)) << name << " vanished";
        return;
    }
    bool as_before = before.count(name) && before.at(name) == it->second;
    bool as_after = after.count(name) && after.at(name) == it->second;
    EXPECT_TRUE(as_before || as_after) << name << " is neither as before nor as after";
}

// Every account file and backup as before, or every one as after: the
// series is never a mix.
void expect_whole_series(const Files& before, const Files& after, const Files& now) {
    bool all_before = true;
    bool all_after = true;
    std::set<std::string> names;
    for (const Files* f : {&before, &after, &now})
        for (const auto& [name, bytes] : *f) names.insert(name);
    for (const std::string& name : names) {
        auto in = [&](const Files& f) {
            return f.count(name) ? f.at(name) : std::string("\x01none");
        };
        if (in(now) != in(before)) all_before = false;
        if (in(now) != in(after)) all_after = false;
    }
    EXPECT_TRUE(all_before || all_after) << "the series is a mix of before and after";
}

bool is_after(const Files& after, const Files& now, const std::string& name) {
    return now.count(name) && after.count(name) && now.at(name) == after.at(name);
}

bool same(const Files& files, const Files& now, const std::string& name) {
    return now.count(name) && files.count(name) && now.at(name) == files.at(name);
}

TEST_F(CrashConsistency, SavingTheActiveFile) {
    Files before = {
        {"checking.act", series_file("checking.act", "checking.act", true, 6, 101, 500, "Opening")},
        {"checking.old",
         series_file("checking.act", "checking.act", true, 5, 101, 500, "Opening")}};
    auto prepare = [] {
        load_as("checking.act");
        reg.slots[2].amount = make_money('-', 40, 5);
        apply_row_change(2, true);
    };
    auto op = [] { save_account_file("checking.act", "checking.old", "checking.bad"); };
    int points = sweep(before, prepare, op, [](const Files& b, const Files& a, const Files& now) {
        expect_one_of(b, a, now, "checking.act");
        ASSERT_TRUE(now.count("checking.act"));
        EXPECT_TRUE(loads("checking.act", now.at("checking.act")));
        // Once the new contents are in place, the backup holds the old ones.
        if (is_after(a, now, "checking.act")) {
            EXPECT_EQ(now.count("checking.old") ? now.at("checking.old") : "",
                      b.at("checking.act"));
        }
    });
    std::printf("[ kill points ] saving the active file: %d\n", points);
}

TEST_F(CrashConsistency, UpdatingLaterFilesOfTheSeries) {
    Files before = {
        {"checking.001",
         series_file("checking.act", "checking.002", false, 8, 101, 900, "Opening")},
        {"checking.002",
         series_file("checking.001", "checking.act", false, 5, 109, 892, "Carry-over.")},
        {"checking.act",
         series_file("checking.002", "checking.act", true, 3, 114, 887, "Carry-over.")},
    };
    auto prepare = [] {
        load_as("checking.001");
        reg.slots[3].amount = make_money('-', 250, 75);
        apply_row_change(3, true);
    };
    auto op = [] { save_and_update_series("checking.001", "checking.old", "checking.bad"); };
    const char* order[] = {"checking.001", "checking.002", "checking.act"};
    int points = sweep(before, prepare, op, [&](const Files& b, const Files& a, const Files& now) {
        for (const char* name : order) {
            expect_one_of(b, a, now, name);
            ASSERT_TRUE(now.count(name));
            EXPECT_TRUE(loads(name, now.at(name))) << name;
        }
        expect_whole_series(b, a, now);
    });
    std::printf("[ kill points ] updating a series of three files: %d\n", points);
}

TEST_F(CrashConsistency, ContinuingInANewFile) {
    Files before = {
        {"checking.001",
         series_file("checking.act", "checking.act", false, 499, 101, 5000, "Opening")},
        {"checking.act",
         series_file("checking.001", "checking.act", true, 498, 600, 4501, "Carry-over.")},
    };
    auto prepare = [] {
        load_as("checking.act");
        ASSERT_EQ(reg.entry_count, 498);
        // Slot 498 is the new-entry row: type one more check there, then the
        // last slot, as the amount editor and the main loop do.
        for (int r = 498; r <= 499; ++r) {
            reg.slots[r].amount = make_money('-', 2, 50);
            accumulate_row(TOTAL_COLUMN, r);
            reg.slots[r].balance = reg.slots[r - 1].balance;
            ready_next_row(r, true);
            if (r < 499) reg.entry_count = static_cast<uint16_t>(r + 1);
        }
        loop_view.current_index = 499;
        loop_view.screen_row = 17;
        loop_view.top_index = 482;
        std::strcpy(loop_view.file_name, "checking.act");
    };
    auto op = [] { continue_in_new_file(loop_view); };
    int points = sweep(before, prepare, op, [](const Files& b, const Files& a, const Files& now) {
        for (const char* name : {"checking.001", "checking.002", "checking.act"}) {
            if (now.count(name)) {
                EXPECT_TRUE(loads(name, now.at(name))) << name;
            }
        }
        // The closed file, the relinked one before it and the new active
        // file, with the backups, are one change.
        expect_whole_series(b, a, now);
    });
    std::printf("[ kill points ] continuing into a new file: %d\n", points);
}

// Killed anywhere, the conversion can simply be run again: the account on disk
// is either converted, or still the version-1 file that converts to the same.
TEST_F(CrashConsistency, ConvertingAVersion1File) {
    std::string v1 = "1.00  checking.act  checking.act \r\n 999   06/15/90   14:30:00\r\n";
    for (unsigned i = 0; i <= 999; ++i) {
        char line[160];
        std::snprintf(line, sizeof line,
                      "\"%c\"%u  \"-\"1.0  \"+\"%u.0  \"+\"2000.0  \"%-20.20s\" \r\n",
                      i % 6 == 0 ? 'X' : ' ', i == 0 ? 0 : 100 + i, 2000 - i,
                      i % 9 ? "" : "twenty characters!!!");
        v1 += line;
    }
    Files before = {{"checking.act", v1}};
    auto prepare = [] {
        headless_reset();
        headless_type("Y");
    };
    auto op = [] { open_as("checking.act"); };
    int points = sweep(before, prepare, op, [&](const Files&, const Files& a, const Files& now) {
        ASSERT_TRUE(now.count("checking.act")) << "the account file is missing";
        if (now.at("checking.act") == v1) {
            // Not converted yet: running it again gives the same series.
            TracedRun again = run_traced(
                [] {
                    headless_reset();
                    headless_type("Y");
                    open_as("checking.act");
                },
                0);
            EXPECT_TRUE(again.completed);
            EXPECT_EQ(again.exit_status, 0);
            Files redone = files_here();
            for (const auto& [name, bytes] : a)
                EXPECT_TRUE(same(a, redone, name)) << name << " differs after a rerun";
            for (const auto& [name, bytes] : redone) {
                if (!is_temporary(name) && !is_spare_backup(name)) {
                    EXPECT_TRUE(a.count(name)) << name << " left after a rerun";
                }
            }
        } else {
            for (const auto& [name, bytes] : a)
                EXPECT_TRUE(same(a, now, name)) << name << " not converted";
            EXPECT_EQ(now.count("act_prev.old") ? now.at("act_prev.old") : "", v1);
        }
        // Converted whole or not at all: no closed file without its series.
        expect_whole_series(Files{{"checking.act", v1}}, a, now);
    });
    std::printf("[ kill points ] converting a version-1 file into three: %d\n", points);
}

// A new account's file is there complete, or not at all. The one exception is
// the empty file of the creatability probe before the first question, which
// holds nothing yet; the next start names it as spurious.
TEST_F(CrashConsistency, CreatingANewAccount) {
    auto prepare = [] {
        fresh_register(true);
        headless_reset();
        headless_type("101");
        headless_push_keys({CODE_ENTER});
        headless_type("y500+y");
    };
    auto op = [] { create_new_account("checking.act"); };
    int points = sweep({}, prepare, op, [](const Files&, const Files& a, const Files& now) {
        ASSERT_TRUE(a.count("checking.act"));
        if (now.count("checking.act") && !now.at("checking.act").empty()) {
            EXPECT_EQ(now.at("checking.act"), a.at("checking.act")) << "a partial new account file";
        }
    });
    std::printf("[ kill points ] creating a new account: %d\n", points);
}

}  // namespace
