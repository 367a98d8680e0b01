/*
 * Drives getopt_long and the --help text from one option table, so both see the same names and
 * values. A scan turns the table into getopt's two forms, then finds the entry for what
 * getopt_long returns by its id. Ids therefore have to differ within a table, and '?' and ':'
 * cannot serve as ids because they signal a refusal. The scan position lives in getopt's globals,
 * so two scans cannot overlap.
 */
#include "options/command_options.h"

#include <getopt.h>

#include <cerrno>
#include <cstring>

#include "console/exit_status.h"
#include "console/plain_text.h"

namespace {

std::vector<option> long_options(const CommandHelp& command) {
    std::vector<option> out;
    for (const CommandOption* o = command.options; o->id != 0; ++o) {
        // With a null flag pointer getopt_long returns the id itself instead of storing it through
        // the pointer.
        out.push_back(option{o->long_name, o->value != nullptr ? required_argument : no_argument,
                             nullptr, o->id});
    }
    // getopt_long stops its search at an all-zero entry; without it the search would run past the
    // vector.
    out.push_back(option{nullptr, 0, nullptr, 0});
    return out;
}

// A short option comes back as its letter, so the letter must equal the entry's id for
// option_by_id to find it. For 'i' with a value this adds "i:", for a flag just the letter; a
// leading '+' makes glibc stop at the first operand.
std::string short_options(const CommandHelp& command, bool stop_at_operand) {
    // ':' first: a missing value is told apart from an unknown option.
    std::string out = stop_at_operand ? "+:" : ":";
    for (const CommandOption* o = command.options; o->id != 0; ++o) {
        if (o->short_name == 0) continue;
        out += o->short_name;
        if (o->value != nullptr) out += ':';
    }
    return out;
}

const CommandOption* option_by_id(const CommandHelp& command, int id) {
    for (const CommandOption* o = command.options; o->id != 0; ++o)
        if (o->id == id) return o;
    return nullptr;
}

// The option getopt_long has just refused, as the user wrote it.
std::string refused_name(char** argv) {
    // For a refused long option optopt can hold its id, which may also be below 256, so the dashes
    // decide the form.
    if (optopt != 0 && optopt < 256 && std::strncmp(argv[optind - 1], "--", 2) != 0)
        return std::string("-") + static_cast<char>(optopt);
    const char* word = argv[optind - 1];
    // Cut at '=', so "--mark=5" is reported as "--mark".
    return std::string(word, std::strcspn(word, "="));
}

}  // namespace

std::string command_title(const CommandHelp& command) {
    return command.name == nullptr ? std::string("talveno")
                                   : std::string("talveno ") + command.name;
}

int command_usage_error(const CommandHelp& command, const std::string& message, std::FILE* err) {
    std::string title = command_title(command);
    std::fprintf(err, "%s: %s\nTry '%s --help' for more information.\n", title.c_str(),
                 message.c_str(), title.c_str());
    return EXIT_REFUSED;
}

int parse_command_options(const CommandHelp& command, int argc, char** argv, bool stop_at_operand,
                          std::vector<ParsedOption>& parsed, int& first_operand, std::FILE* err) {
    std::vector<option> longs = long_options(command);
    std::string shorts = short_options(command, stop_at_operand);
    parsed.clear();
    optind = 0;  // a fresh scan each time (glibc)
    // Silences getopt's own messages, leaving one report per refusal.
    opterr = 0;
    for (;;) {
        int c = getopt_long(argc, argv, shorts.c_str(), longs.data(), nullptr);
        if (c == -1) break;
        if (c == '?' || c == ':') {
            std::string name = plain_text(refused_name(argv));
            bool long_word = std::strncmp(argv[optind - 1], "--", 2) == 0;
            if (c == ':')
                return command_usage_error(command, "option '" + name + "' needs a value", err);
            // A long option getopt knows, refused: it was given a value.
            if (long_word && optopt != 0)
                return command_usage_error(command, "option '" + name + "' takes no argument", err);
            return command_usage_error(command, "unknown option '" + name + "'", err);
        }
        const CommandOption* o = option_by_id(command, c);
        if (o == nullptr) continue;
        // A repeated option is added again, in the order given.
        parsed.push_back(ParsedOption{o->id, o->value != nullptr && optarg ? optarg : ""});
        if (o->id == OPTION_HELP || o->id == OPTION_VERSION) break;
    }
    // After a full scan without stop_at_operand, glibc has moved the operands behind the options,
    // so they run from here to argc.
    first_operand = optind;
    return -1;
}

int output_written(const CommandHelp& command, std::FILE* out, std::FILE* err) {
    // Flushing comes first because buffered text may fail only now; ferror catches writes that
    // failed earlier.
    if (std::fflush(out) == 0 && !std::ferror(out)) return 0;
    // Saved before the calls below can change errno.
    int error = errno;
    std::fprintf(err, "%s: cannot write to standard output: %s\n", command_title(command).c_str(),
                 std::strerror(error));
    return EXIT_REFUSED;
}

int write_command_help(const CommandHelp& command, std::FILE* out, std::FILE* err) {
    std::string title = command_title(command);
    std::fprintf(out, "Usage: %s %s\n\n%s", title.c_str(), command.synopsis, command.summary);
    size_t width = 0;
    std::vector<std::string> heads;
    for (const CommandOption* o = command.options; o->id != 0; ++o) {
        // Four spaces stand in for "-h, ", keeping the long names aligned.
        std::string head = o->short_name != 0 ? std::string("-") + o->short_name + ", " : "    ";
        head += std::string("--") + o->long_name;
        if (o->value != nullptr) head += std::string(" ") + o->value;
        width = head.size() > width ? head.size() : width;
        heads.push_back(head);
    }
    if (!heads.empty()) std::fputs("\nOptions:\n", out);
    size_t i = 0;
    for (const CommandOption* o = command.options; o->id != 0; ++o, ++i) {
        // A help of several lines goes on under its first line.
        std::string help = o->help;
        // The indent is two leading spaces, the width and two more: 14 for a width of 10.
        for (size_t at = help.find('\n'); at != std::string::npos; at = help.find('\n', at + 1))
            help.insert(at + 1, width + 4, ' ');
        std::fprintf(out, "  %-*s  %s\n", static_cast<int>(width), heads[i].c_str(), help.c_str());
    }
    if (command.notes != nullptr) std::fprintf(out, "\n%s", command.notes);
    return output_written(command, out, err);
}
