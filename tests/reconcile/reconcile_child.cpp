/*
 * Forks, sends the child's output to scratch files, runs the command there and returns its exit
 * status, or -1 if a signal ended it, with the text of both files.
 */
#include "reconcile_child.h"

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>

#include "reconcile/reconcile_command.h"
#include "support/test_support.h"

CommandRun reconcile_in_child(const std::vector<std::string>& args, rlim_t file_limit) {
    std::string out_path = run_scratch_path("reconcile-out");
    std::string err_path = run_scratch_path("reconcile-err");
    // Text still buffered at the fork would exist in both processes, and the child's freopen would
    // write it out a second time.
    std::fflush(stdout);
    std::fflush(stderr);
    pid_t pid = fork();
    if (pid == 0) {
        if (!std::freopen(out_path.c_str(), "w", stdout) ||
            !std::freopen(err_path.c_str(), "w", stderr))
            _exit(120);
        if (file_limit != 0) {
            // Ignored, the signal no longer kills the child: a write past the limit fails with an
            // error the command can report.
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit limit{file_limit, file_limit};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        std::vector<std::string> copies = args;
        std::vector<char*> argv;
        for (std::string& a : copies) argv.push_back(a.data());
        argv.push_back(nullptr);
        int status = reconcile_command(static_cast<int>(copies.size()), argv.data());
        std::fflush(stdout);
        std::fflush(stderr);
        _exit(status);
    }
    int raw = 0;
    waitpid(pid, &raw, 0);
    CommandRun run{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, read_file(out_path),
                   read_file(err_path)};
    std::remove(out_path.c_str());
    std::remove(err_path.c_str());
    return run;
}
