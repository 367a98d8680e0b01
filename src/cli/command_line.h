// The front door: options, the account directory and the companion commands,
// then the register on the terminal.
#pragma once
#include <cstdio>

#include "options/command_options.h"

// A companion command sharing the binary. It gets the arguments from its own
// name on (argv[0] is the name), with getopt reset, and returns the status.
struct Subcommand {
    const char* name;       // the first operand that selects it
    const char* arguments;  // its synopsis after the name, for --help
    const char* summary;    // one line for --help
    int (*run)(int argc, char** argv);
};

// The companion commands of the binary, ended by an entry whose name is null.
extern const Subcommand subcommands[];

// What the command line runs and where it writes.
struct FrontDoor {
    const Subcommand* commands;  // ended by an entry whose name is null
    int (*run_register)();       // the register in the current directory
    std::FILE* out;              // --help and --version
    std::FILE* err;              // usage errors
};

// Reads the command line and runs what it names through door; returns the
// exit status. DIR is entered before the register starts.
int run_command_line(int argc, char** argv, const FrontDoor& door);

// The program: the command line on this binary's commands, the register on
// the real terminal, standard output and error.
int command_line_main(int argc, char** argv);
