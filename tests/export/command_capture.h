// Runs a companion command's entry function in this process with its
// standard output and error captured, and runs outside programs.
#pragma once
#include <string>
#include <vector>

struct CommandRun {
    int status;
    std::string out;
    std::string err;
};

// args[0] is the subcommand name, as the front door passes it.
CommandRun run_command(int (*command)(int, char**), const std::vector<std::string>& args);
// A shell command line; status is its exit status (-1 when it did not run).
CommandRun run_shell(const std::string& command_line);
