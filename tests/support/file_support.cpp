#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "files/account_file.h"
#include "files/account_lock.h"
#include "register/register.h"
#include "support/test_support.h"

void load_as(const char* name) {
    fresh_register(std::strcmp(name, "checking.act") == 0);
    if (load_account_file(name) == LOAD_VERSION1) ADD_FAILURE() << name << " is a version-1 file";
}

void stop_lock_holder(int pid) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

int start_lock_holder() {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        char result = static_cast<char>('0' + acquire_account_lock());
        if (write(fds[1], &result, 1) != 1) _exit(1);
        for (;;) pause();
    }
    close(fds[1]);
    char got = 0;
    bool reported = pid > 0 && read(fds[0], &got, 1) == 1;
    close(fds[0]);
    if (reported && got == '0' + LOCK_ACQUIRED) return pid;
    if (pid > 0) stop_lock_holder(pid);
    return -1;
}
