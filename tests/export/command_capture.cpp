/*
 * Runs code with its output caught in temporary files, then reads the files back and deletes them.
 * run_command() keeps the command in this process and swaps descriptors 1 and 2 around the call,
 * while run_shell() leaves the redirection to the shell. Both return status, output and error text
 * in a CommandRun.
 */
#include "command_capture.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "support/test_support.h"

namespace {

std::string temp_path(const char* what) {
    char path[64];
    std::snprintf(path, sizeof path, "/tmp/talveno-capture-%d-%s", static_cast<int>(getpid()),
                  what);
    return path;
}

}  // namespace

CommandRun run_command(int (*command)(int, char**), const std::vector<std::string>& args) {
    std::vector<std::string> copies = args;
    std::vector<char*> argv;
    // The pointers lead into copies, so it must not change after this loop. The null entry ends
    // argv as for main() and is left out of argc.
    for (std::string& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::string out_path = temp_path("out"), err_path = temp_path("err");
    // Text still buffered would otherwise be written into the capture file after the swap.
    std::fflush(stdout);
    std::fflush(stderr);
    int saved_out = dup(1), saved_err = dup(2);
    FILE* out = std::fopen(out_path.c_str(), "w");
    FILE* err = std::fopen(err_path.c_str(), "w");
    dup2(fileno(out), 1);
    dup2(fileno(err), 2);
    CommandRun run{};
    run.status = command(static_cast<int>(argv.size() - 1), argv.data());
    std::fflush(stdout);
    std::fflush(stderr);
    dup2(saved_out, 1);
    dup2(saved_err, 2);
    close(saved_out);
    close(saved_err);
    std::fclose(out);
    std::fclose(err);
    run.out = read_file(out_path);
    run.err = read_file(err_path);
    std::remove(out_path.c_str());
    std::remove(err_path.c_str());
    return run;
}

CommandRun run_shell(const std::string& command_line) {
    std::string out_path = temp_path("shout"), err_path = temp_path("sherr");
    std::string full = "(" + command_line + ") >" + out_path + " 2>" + err_path + " </dev/null";
    int rc = std::system(full.c_str());
    CommandRun run{};
    run.status = rc == -1 || !WIFEXITED(rc) ? -1 : WEXITSTATUS(rc);
    run.out = read_file(out_path);
    run.err = read_file(err_path);
    std::remove(out_path.c_str());
    std::remove(err_path.c_str());
    return run;
}
