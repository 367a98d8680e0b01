/*
 * Checks the command-line option parser and the help writer against an invented command, so that
 * no real command's options matter. Both read the same PROBE table: parse() runs the parser on a
 * list of words and gathers its status, options and error text, while the help tests compare the
 * whole output. Messages go to temporary files, which captured() reads back and closes. A status
 * of -1 means the words were accepted and the caller goes on; a refusal returns EXIT_REFUSED.
 */
#include "options/command_options.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "console/exit_status.h"

namespace {

// Options without a short letter get ids from 256 up, out of reach of the character codes that
// serve as ids for the others, such as 'i'.
enum { OPT_COLUMN = 256, OPT_DRY };
// A null argument name marks an option that takes no value, and a zero short letter one that has
// just a long name. The zero row ends the table, as no count is passed with it.
const CommandOption PROBE_OPTIONS[] = {
    {OPTION_HELP, "help", 'h', nullptr, "print this help and exit"},
    {'i', "interactive", 'i', nullptr, "the full screen"},
    {OPT_COLUMN, "column", 0, "ROLE=HEADER", "name a column"},
    {OPT_DRY, "dry-run", 0, nullptr, "change nothing"},
    {0, nullptr, 0, nullptr, nullptr},
};
const CommandHelp PROBE = {"probe", "[OPTIONS] FILE [DIR]", "Probes a file.\n", PROBE_OPTIONS,
                           "Roles: date, amount.\n"};

struct Parsed {
    int status;
    std::vector<ParsedOption> options;
    // An index into argv, where the command's name is 0.
    int first_operand;
    std::string err;
};

// The text a stream received, through a temporary file.
std::string captured(std::FILE* f) {
    std::fflush(f);
    std::rewind(f);
    std::string text;
    // An int, so that EOF stays distinct from a byte of value 255.
    int c;
    while ((c = std::fgetc(f)) != EOF) text += static_cast<char>(c);
    std::fclose(f);
    return text;
}

Parsed parse(std::vector<std::string> words, bool stop_at_operand = false) {
    // Inserted before the pointers are taken: growing the vector later could move the strings and
    // leave argv dangling.
    words.insert(words.begin(), "probe");
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    Parsed p{};
    std::FILE* err = std::tmpfile();
    // The count leaves out the closing null pointer, as in main.
    p.status = parse_command_options(PROBE, static_cast<int>(words.size()), argv.data(),
                                     stop_at_operand, p.options, p.first_operand, err);
    p.err = captured(err);
    return p;
}

const char HINT[] = "Try 'talveno probe --help' for more information.\n";

TEST(CommandOptions, RefusalsNameTheOptionAsWrittenWithOneHint) {
    // An unknown option is named without its value, and a control character in it is shown as '?',
    // so that the message cannot send an escape sequence to the terminal.
    const struct {
        std::vector<std::string> words;
        std::string message;
    } cases[] = {
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"--bogus=1"}, "unknown option '--bogus'"},
        {{"-x"}, "unknown option '-x'"},
        {{"--dry-run=yes"}, "option '--dry-run' takes no argument"},
        {{"--column"}, "option '--column' needs a value"},
        {{"--\x1b[2J"}, "unknown option '--?[2J'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words.front());
        Parsed p = parse(c.words);
        EXPECT_EQ(p.status, EXIT_REFUSED);
        EXPECT_EQ(p.err, "talveno probe: " + c.message + "\n" + HINT);
    }
}

TEST(CommandOptions, OptionsComeBackInOrderWithTheirValues) {
    // An operand between options does not stop the scan, and a value may be the next word or
    // follow '='. Just the first '=' separates: --column=check=Num gives check=Num.
    Parsed p = parse({"-i", "a.csv", "--column", "date=Posted", "--column=check=Num", "dir"});
    ASSERT_EQ(p.status, -1) << p.err;
    ASSERT_EQ(p.options.size(), 3u);
    EXPECT_EQ(p.options[0].id, 'i');
    EXPECT_EQ(p.options[1].id, OPT_COLUMN);
    EXPECT_EQ(p.options[1].value, "date=Posted");
    EXPECT_EQ(p.options[2].value, "check=Num");
    EXPECT_EQ(p.err, "");
}

TEST(CommandOptions, TheScanStopsAtTheFirstOperandWhenAskedAndAtHelp) {
    Parsed p = parse({"a.csv", "--dry-run"}, true);
    ASSERT_EQ(p.status, -1);
    EXPECT_TRUE(p.options.empty());
    EXPECT_EQ(p.first_operand, 1);
    // Help ends the scan, so the unknown option after it is never refused.
    p = parse({"--help", "--bogus"});
    ASSERT_EQ(p.status, -1);
    ASSERT_EQ(p.options.size(), 1u);
    EXPECT_EQ(p.options[0].id, OPTION_HELP);
}

TEST(CommandOptions, HelpHasAUsageTheSummaryOneLinePerOptionAndTheNotes) {
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    EXPECT_EQ(write_command_help(PROBE, out, err), 0);
    EXPECT_EQ(captured(out),
              "Usage: talveno probe [OPTIONS] FILE [DIR]\n"
              "\n"
              "Probes a file.\n"
              "\n"
              "Options:\n"
              "  -h, --help                print this help and exit\n"
              "  -i, --interactive         the full screen\n"
              "      --column ROLE=HEADER  name a column\n"
              "      --dry-run             change nothing\n"
              "\n"
              "Roles: date, amount.\n");
    EXPECT_EQ(captured(err), "");
}

TEST(CommandOptions, HelpThatCannotBeWrittenIsAFailure) {
    // Opening this device succeeds but writing to it fails for lack of space. Buffered output may
    // not show that until it is flushed, so the writer has to check before it returns.
    std::FILE* full = std::fopen("/dev/full", "w");
    ASSERT_NE(full, nullptr);
    std::FILE* err = std::tmpfile();
    EXPECT_EQ(write_command_help(PROBE, full, err), EXIT_REFUSED);
    std::fclose(full);
    EXPECT_EQ(captured(err),
              "talveno probe: cannot write to standard output: No space left on device\n");
}

}  // namespace
