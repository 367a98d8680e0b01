// The options of the program and of every companion command, read one way:
// the same refusals, the same hint, and a --help made from the same table
// the parser reads, so that the help cannot drift from what is accepted.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

// One option: what the parser hands back, its names, and its line of --help.
struct CommandOption {
    int id;                 // handed back by parse_command_options: the short name
                            // where there is one, else 256 and up; 0 ends a table
    const char* long_name;  // "mark" for --mark
    char short_name;        // 'i' for -i, or 0
    const char* value;      // "AMOUNT" when it takes a value; nullptr for a flag
    const char* help;       // one line (or a few, split by '\n')
};

// A command as --help shows it.
struct CommandHelp {
    const char* name;              // "reconcile"; nullptr for the program itself
    const char* synopsis;          // what follows the name: "[--mark] STATEMENT [DIR]"
    const char* summary;           // what it does, lines ending in '\n'
    const CommandOption* options;  // ended by an entry whose id is 0
    const char* notes;             // text after the options, or nullptr
};

// The ids of --help and --version: either ends the scan at once, so that it
// acts whatever follows it.
constexpr int OPTION_HELP = 'h';
constexpr int OPTION_VERSION = 'V';

struct ParsedOption {
    int id;
    std::string value;  // empty for a flag
};

// Reads the options of argv (argv[0] is the command's name) in order. With
// stop_at_operand the scan ends at the first operand, otherwise options may
// follow operands. Returns -1 with parsed filled and first_operand set, or
// EXIT_REFUSED after a refused option was reported on err with the hint.
int parse_command_options(const CommandHelp& command, int argc, char** argv, bool stop_at_operand,
                          std::vector<ParsedOption>& parsed, int& first_operand, std::FILE* err);

// "talveno reconcile: " then message, then the hint to --help, on err;
// returns EXIT_REFUSED.
int command_usage_error(const CommandHelp& command, const std::string& message, std::FILE* err);

// The command's --help on out: usage, summary, one line per option, notes.
// 0, or EXIT_REFUSED with a line on err when out could not be written.
int write_command_help(const CommandHelp& command, std::FILE* out, std::FILE* err);

// 0 when out took everything written to it, else EXIT_REFUSED with a line on
// err: help or version that did not reach standard output is a failure.
int output_written(const CommandHelp& command, std::FILE* out, std::FILE* err);

// "talveno" or "talveno reconcile", as messages begin.
std::string command_title(const CommandHelp& command);
