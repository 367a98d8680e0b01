#include "support/failing_calls.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace {

// A traced process cannot be stopped by the leak checker of a sanitizer
// build, which would then end it with status 1 instead of its own (a run
// that ends through exit, not _exit).
bool traced_child = false;

}  // namespace

extern "C" int __lsan_is_turned_off() {
    return traced_child ? 1 : 0;
}

int run_with_failing_calls(const std::function<int()>& op, const CallFailure& fail_call) {
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        traced_child = true;
        ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
        raise(SIGSTOP);
        _exit(op());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ptrace(PTRACE_SETOPTIONS, pid, nullptr,
           reinterpret_cast<void*>(PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL));
    int failing_error = 0;  // of the call skipped at its entry, for its exit
    for (;;) {
        ptrace(PTRACE_SYSCALL, pid, nullptr, nullptr);
        if (waitpid(pid, &status, 0) < 0) return -1;
        if (WIFEXITED(status)) return WEXITSTATUS(status);
        if (WIFSIGNALED(status)) return 1000 + WTERMSIG(status);
        if (!WIFSTOPPED(status) || WSTOPSIG(status) != (SIGTRAP | 0x80)) continue;
        user_regs_struct regs;
        ptrace(PTRACE_GETREGS, pid, nullptr, &regs);
        if (failing_error != 0) {
            regs.rax = static_cast<unsigned long long>(-failing_error);
            ptrace(PTRACE_SETREGS, pid, nullptr, &regs);
            failing_error = 0;
            continue;
        }
        // At a call's entry rax holds -ENOSYS; anything else is its exit.
        if (static_cast<long long>(regs.rax) != -ENOSYS) continue;
        failing_error = fail_call(pid, regs);
        if (failing_error == 0) continue;
        regs.orig_rax = static_cast<unsigned long long>(-1);  // no call at all
        ptrace(PTRACE_SETREGS, pid, nullptr, &regs);
    }
}

bool writes_to_disk(const user_regs_struct& regs) {
    switch (static_cast<long>(regs.orig_rax)) {
        case SYS_write:
        case SYS_pwrite64:
        case SYS_writev:
        case SYS_fsync:
        case SYS_fdatasync:
        case SYS_syncfs:
        case SYS_rename:
        case SYS_renameat:
        case SYS_renameat2:
        case SYS_link:
        case SYS_linkat:
        case SYS_creat:
            return true;
        case SYS_openat:
            return (regs.rdx & O_CREAT) != 0;
        case SYS_open:
            return (regs.rsi & O_CREAT) != 0;
        default:
            return false;
    }
}
