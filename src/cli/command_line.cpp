/*
 * Scans the arguments in up to two passes. The first stops at the first operand; if that names a
 * companion command, the command gets everything from its own name on. Otherwise a second pass
 * accepts options on either side of DIR, and the register starts once that directory has been
 * entered. Both passes leave their position in getopt's global optind, which run_command_line
 * reads right after each one. A result of -1 from read_options means go on; any other value is the
 * exit status.
 */
#include "cli/command_line.h"

#include <getopt.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "app/main_loop.h"
#include "checks/checks_command.h"
#include "console/exit_status.h"
#include "console/plain_text.h"
#include "export/export_command.h"
#include "options/command_options.h"
#include "reconcile/reconcile_command.h"
#include "reconcile_screen/reconcile_screen.h"

#ifndef TALVENO_VERSION
#error "TALVENO_VERSION must come from the build"
#endif

// Add a companion command here; --help lists it.
const Subcommand subcommands[] = {
    {"reconcile", "[--mark] STATEMENT [DIR]", "match a bank statement with the account",
     reconcile_with_screen},
    {"export", "[--format=FORMAT] [DIR]", "the account as CSV, ledger, beancount, QIF",
     export_command},
    {"checks", "[--as-of MM/DD/YYYY] [DIR]", "missing, repeated and outstanding checks",
     checks_command},
    {nullptr, nullptr, nullptr, nullptr},
};

namespace {

// read_options tests for OPTION_HELP and takes any other id as the version option, so a third
// option here needs a branch of its own there.
const CommandOption PROGRAM_OPTIONS[] = {
    {OPTION_HELP, "help", 'h', nullptr, "print this help and exit"},
    {OPTION_VERSION, "version", 'V', nullptr, "print the version and exit"},
    {0, nullptr, 0, nullptr, nullptr},
};
const CommandHelp PROGRAM = {nullptr, "[DIR]", "", PROGRAM_OPTIONS, nullptr};

// The argument is quoted through plain_text, so an escape byte typed in it is shown as '?' and
// does not reach the terminal.
int usage_error(const FrontDoor& door, const char* what, const char* argument) {
    return command_usage_error(PROGRAM, std::string(what) + " '" + plain_text(argument) + "'",
                               door.err);
}

// The match is exact and case-sensitive: "export" selects the command, while "./export" finds
// nothing and goes on to be taken as DIR.
const Subcommand* find_command(const Subcommand* commands, const char* name) {
    for (const Subcommand* c = commands; c->name != nullptr; ++c) {
        if (std::strcmp(c->name, name) == 0) return c;
    }
    return nullptr;
}

void show_help(const FrontDoor& door) {
    std::FILE* out = door.out;
    // With an empty command table the help leaves out both the COMMAND usage line and the list.
    bool any_command = door.commands[0].name != nullptr;
    std::fputs("Usage: talveno [DIR]\n", out);
    if (any_command) std::fputs("   or: talveno COMMAND [ARGUMENTS]\n", out);
    std::fputs(
        "   or: talveno --help | --version\n"
        "\n"
        "A full-screen, keyboard-driven check register for one checking account, in a\n"
        "text terminal of at least 80x25. It opens the account in DIR (default: the\n"
        "current directory); the first run in an empty directory starts a new account.\n"
        "\n"
        "Files in DIR:\n"
        "  checking.act                the active file, where new entries go\n"
        "  checking.001, checking.002  closed files, 500 rows each\n"
        "  checking.old, checking.bad  backups kept by every save\n"
        "  act_prev.old                a version-1 account, kept after its conversion\n",
        out);
    if (any_command) {
        std::fputs("\nCommands:\n", out);
        int width = 0;
        for (const Subcommand* c = door.commands; c->name != nullptr; ++c) {
            // The 1 is the blank between name and arguments. "reconcile" gives 9 + 1 + 24 = 34,
            // the widest entry of subcommands, and "export" gives 6 + 1 + 23 = 30.
            int w = static_cast<int>(std::strlen(c->name) + 1 + std::strlen(c->arguments));
            if (w > width) width = w;
        }
        for (const Subcommand* c = door.commands; c->name != nullptr; ++c) {
            int w = static_cast<int>(std::strlen(c->name) + 1 + std::strlen(c->arguments));
            // An empty string printed in a field of width - w pads the entry, 4 blanks for
            // "export", so the summaries line up. The first loop took the maximum, so the
            // difference is never negative.
            std::fprintf(out, "  %s %s%*s  %s\n", c->name, c->arguments, width - w, "", c->summary);
        }
        std::fputs(
            "'talveno COMMAND --help' gives all its options. A directory named like a\n"
            "command is reached as ./NAME.\n",
            out);
    }
    std::fputs(
        "\n"
        "Options:\n"
        "  -h, --help     print this help and exit\n"
        "  -V, --version  print the version and exit\n"
        "\n"
        "The keys, the Escape menu and the exit statuses are in the manual: man talveno\n",
        out);
}

void show_version(const FrontDoor& door) {
    // The pieces are joined at compile time, so TALVENO_VERSION has to be defined as a string
    // literal.
    std::fputs("talveno " TALVENO_VERSION "\n", door.out);
}

// Scans args from the start: --help and --version act at once, a refused
// option is reported; -1 when every option is good. Every valid option ends
// the scan, so one call is enough.
int read_options(std::vector<char*>& args, bool stop_at_operand, const FrontDoor& door) {
    std::vector<ParsedOption> parsed;
    int first_operand = 0;  // optind says it too, for the caller
    // The last element of args is the null that ends the list, and it is not counted.
    int argc = static_cast<int>(args.size()) - 1;
    int status = parse_command_options(PROGRAM, argc, args.data(), stop_at_operand, parsed,
                                       first_operand, door.err);
    if (status != -1) return status;
    // Nothing but --help and --version is an option of the program.
    if (parsed.empty()) return -1;
    if (parsed.back().id == OPTION_HELP)
        show_help(door);
    else
        show_version(door);
    return output_written(PROGRAM, door.out, door.err);
}

int enter_directory(const FrontDoor& door, const char* dir) {
    struct stat st {};
    int error = 0;
    // An existing path that is not a directory is settled here as ENOTDIR. For a missing one the
    // next condition calls stat again, which fails and skips chdir, so errno tells why.
    if (stat(dir, &st) == 0 && !S_ISDIR(st.st_mode))
        error = ENOTDIR;
    else if (stat(dir, &st) != 0 || chdir(dir) != 0)
        error = errno;
    // The reason is already held in error, since the calls that build and print the message may
    // change errno.
    if (error == 0) return 0;
    std::fprintf(door.err, "talveno: cannot open account directory '%s': %s\n",
                 plain_text(dir).c_str(), std::strerror(error));
    return EXIT_REFUSED;
}

}  // namespace

int run_command_line(int argc, char** argv, const FrontDoor& door) {
    // A copy, so that reordering during option parsing leaves the caller's argv alone. It takes
    // argc entries only, hence the null added next, which also ends the list handed to a command.
    std::vector<char*> args(argv, argv + argc);
    args.push_back(nullptr);

    // Up to the first operand only: the options of a command are its own.
    int status = read_options(args, true, door);
    if (status != -1) return status;
    if (optind < argc) {
        const Subcommand* command = find_command(door.commands, args[static_cast<size_t>(optind)]);
        if (command != nullptr) {
            // For "talveno export --format=qif books" optind is 1 and argc is 4, so rest starts at
            // "export" and count is 3. Both must be taken before optind is cleared for the
            // command's own getopt scan. They point into args, which lives until run returns.
            char** rest = args.data() + optind;
            int count = argc - optind;
            optind = 0;
            return command->run(count, rest);
        }
    }

    // The register: options may also follow DIR.
    status = read_options(args, false, door);
    // With "talveno books --help" the first pass stopped at books and this one finds --help, so
    // the help is printed and the register does not start.
    if (status != -1) return status;
    // "talveno a b" leaves optind at 1 with argc 3, so two operands remain and b is the one
    // reported. This comes before enter_directory, so a refused line does not change the current
    // directory.
    if (argc - optind > 1) {
        return usage_error(door, "unexpected second operand",
                           args[static_cast<size_t>(optind) + 1]);
    }
    if (optind < argc) {
        status = enter_directory(door, args[static_cast<size_t>(optind)]);
        // Here 0 means go on, unlike the -1 of read_options.
        if (status != 0) return status;
    }
    return door.run_register();
}

// The functions above reach the command table, program_main and the standard streams only through
// door, so another FrontDoor redirects all of them.
int command_line_main(int argc, char** argv) {
    FrontDoor door{subcommands, program_main, stdout, stderr};
    return run_command_line(argc, argv, door);
}
