/*
 * Runs test code in forked children and reports how they ended or what they left. run_child gets
 * standard error back through a pipe, the runs that wait for a missing key go through a death test
 * that leaves its screen in a temporary file, and HoldingChild gets one byte telling whether the
 * thing was taken. The direct forks follow a flush, since buffered output would otherwise be
 * copied into the child and could be written twice.
 */
#include "support/child_run.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <sstream>

#include "console/headless.h"
#include "support/test_support.h"

ChildEnd run_child(const std::function<void()>& body, unsigned alarm_seconds,
                   bool flush_before_exit) {
    int fds[2];
    if (pipe(fds) != 0) return {-1, ""};
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        dup2(fds[1], 2);
        alarm(alarm_seconds);
        try {
            body();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "exception: %s\n", e.what());
            _exit(88);
        }
        if (flush_before_exit) std::fflush(nullptr);
        _exit(0);
    }
    // With this end still open here the read below would never see end of file. Reading comes
    // before waiting, as a child that filled the pipe would otherwise block until its alarm.
    close(fds[1]);
    std::string err;
    char buf[512];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0) err.append(buf, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // A child killed by SIGALRM, signal 14, gives 1014.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status), err};
}

namespace {

std::vector<std::string> dump_when_keys_run_out(const std::function<void()>& body,
                                                size_t max_rows) {
    TempDir dir;
    std::string path = dir.path() + "/screen";
    // A body that returns exits with 0 and so fails the expectation.
    EXPECT_EXIT(
        {
            headless_dump_on_exit(path);
            body();
            std::exit(0);
        },
        ::testing::ExitedWithCode(KEYS_EXHAUSTED_STATUS), "");
    std::vector<std::string> rows;
    std::istringstream in(read_file(path));
    for (std::string line; rows.size() < max_rows && std::getline(in, line);) rows.push_back(line);
    return rows;
}

}  // namespace

std::vector<std::string> screen_when_keys_run_out(const std::function<void()>& body) {
    return dump_when_keys_run_out(body, static_cast<size_t>(-1));
}

std::vector<std::string> text_when_keys_run_out(const std::function<void()>& body) {
    return dump_when_keys_run_out(body, 25);
}

Files files_here() {
    Files out;
    DIR* d = opendir(".");
    while (dirent* e = d ? readdir(d) : nullptr) {
        std::string n = e->d_name;
        if (n != "." && n != "..") out[n] = read_file(n);
    }
    if (d) closedir(d);
    return out;
}

HoldingChild::HoldingChild(const std::function<bool()>& take) {
    int fds[2];
    if (pipe(fds) != 0) return;
    std::fflush(stdout);
    std::fflush(stderr);
    pid = fork();
    if (pid == 0) {
        close(fds[0]);
        char c = take() ? 'y' : 'n';
        if (write(fds[1], &c, 1) != 1) _exit(1);
        for (;;) pause();
    }
    close(fds[1]);
    char got = 0;
    bool held = pid > 0 && read(fds[0], &got, 1) == 1 && got == 'y';
    close(fds[0]);
    if (!held) stop();
}

HoldingChild::~HoldingChild() {
    stop();
}

void HoldingChild::stop() {
    // The guard matters: kill with pid -1 would signal every process the user may signal.
    // Resetting pid lets the destructor follow an earlier stop.
    if (pid > 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    pid = -1;
}
