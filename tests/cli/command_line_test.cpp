// The command line in process: subcommands from a probe table, DIR, --help.
#include "cli/command_line.h"

#include <getopt.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

// What the probe command and the fake register saw.
std::vector<std::string> probe_args;
bool probe_marked = false;
int register_runs = 0;
std::string register_directory;

// Stands in for a real command and records what it was handed. The result 7 differs from the 0 and
// 2 that the front door's own answers give, so a test can tell that the command's status was
// passed on.
int probe_run(int argc, char** argv) {
    // The arguments are copied before parsing, since getopt_long may reorder argv by moving
    // operands behind the options.
    probe_args.assign(argv, argv + argc);
    static const option options[] = {{"mark", no_argument, nullptr, 'm'}, {nullptr, 0, nullptr, 0}};
    // Keeps getopt from printing its own messages to the real standard error. optind is
    // deliberately left alone: parsing works only if run_command_line has made getopt ready to
    // start over.
    opterr = 0;
    probe_marked = false;
    int c;
    while ((c = getopt_long(argc, argv, "m", options, nullptr)) != -1) {
        if (c == 'm') probe_marked = true;
    }
    return 7;
}

// Notes the working directory at the moment of the call, which is how the tests see that DIR was
// entered before the register started.
int fake_register() {
    ++register_runs;
    register_directory = std::filesystem::current_path().string();
    return 0;
}

// The entry of null pointers ends the table. Both commands share one function, as the tests need
// only the arguments it receives.
const Subcommand probe_table[] = {
    {"probe", "STATEMENT [DIR]", "match a statement", probe_run},
    {"other", "[DIR]", "write the register", probe_run},
    {nullptr, nullptr, nullptr, nullptr},
};
const Subcommand empty_table[] = {{nullptr, nullptr, nullptr, nullptr}};

struct Outcome {
    int status;
    std::string out;
    std::string err;
};

// Clears the records of earlier runs first, so an empty probe_args or a register_runs of 0
// afterwards speaks for this run alone. probe_marked is reset by probe_run itself.
Outcome run(std::vector<std::string> words, const Subcommand* table = probe_table) {
    probe_args.clear();
    register_runs = 0;
    register_directory.clear();
    // The messages expected below begin with plain "talveno:", so this path must not find its way
    // into them.
    words.insert(words.begin(), "/some/path/talveno");
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    char* out_text = nullptr;
    char* err_text = nullptr;
    size_t out_size = 0;
    size_t err_size = 0;
    std::FILE* out = open_memstream(&out_text, &out_size);
    std::FILE* err = open_memstream(&err_text, &err_size);
    FrontDoor door{table, fake_register, out, err};
    int status = run_command_line(static_cast<int>(words.size()), argv.data(), door);
    // A memory stream's text pointer and size can be relied on only after a flush or close, so
    // both streams are closed before Outcome copies the texts. The buffers belong to the caller
    // and are freed afterwards.
    std::fclose(out);
    std::fclose(err);
    Outcome r{status, out_text, err_text};
    std::free(out_text);
    std::free(err_text);
    return r;
}

TEST(CommandLine, AFirstOperandNamingACommandRunsItWithItsOwnArguments) {
    TempDir dir;
    // A directory of the same name is present, and the command must still win over it.
    mkdir("probe", 0755);
    Outcome r = run({"probe", "--mark", "statement.ofx", "somewhere"});
    EXPECT_EQ(r.status, 7);
    EXPECT_EQ(probe_args,
              (std::vector<std::string>{"probe", "--mark", "statement.ofx", "somewhere"}));
    EXPECT_TRUE(probe_marked);  // getopt starts afresh for the command
    EXPECT_EQ(register_runs, 0);
    EXPECT_EQ(r.out + r.err, "");
}

TEST(CommandLine, OptionsBeforeTheCommandAreTheFrontDoorsOwn) {
    TempDir dir;
    // The probe command knows --mark, but in front of the command's name the word is judged by the
    // front door, which does not.
    Outcome bad = run({"--mark", "probe"});
    EXPECT_EQ(bad.status, 2);
    EXPECT_EQ(bad.err,
              "talveno: unknown option '--mark'\nTry 'talveno --help' for more information.\n");
    EXPECT_TRUE(probe_args.empty());
    Outcome version = run({"-V", "probe"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "talveno " TALVENO_VERSION "\n");
    EXPECT_TRUE(probe_args.empty());
}

TEST(CommandLine, ADirectoryNamedLikeACommandIsReachedAsDotSlashName) {
    TempDir dir;
    ASSERT_EQ(mkdir("probe", 0755), 0);
    Outcome r = run({"./probe"});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(probe_args.empty());
    EXPECT_EQ(register_runs, 1);
    EXPECT_EQ(register_directory, dir.path() + "/probe");
}

TEST(CommandLine, TheRegisterRunsInDirOrHere) {
    TempDir dir;
    ASSERT_EQ(mkdir("account", 0755), 0);
    ASSERT_EQ(mkdir("-d", 0755), 0);
    struct Case {
        std::vector<std::string> words;
        std::string directory;
    };
    const Case cases[] = {
        {{}, ""},
        {{"account"}, "/account"},
        {{"--", "-d"}, "/-d"},
        {{"account/"}, "/account"},
    };
    for (const Case& c : cases) {
        // A run leaves the process inside the directory it entered. Without going back, the second
        // relative name would be looked up in the wrong place.
        ASSERT_EQ(chdir(dir.path().c_str()), 0);
        Outcome r = run(c.words);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(register_runs, 1);
        // The directory is read back from the system, so "account/" is recorded without its final
        // slash.
        EXPECT_EQ(register_directory, dir.path() + c.directory);
    }
}

TEST(CommandLine, AnOperandAfterTheFirstIsNeverACommand) {
    TempDir dir;
    ASSERT_EQ(mkdir("account", 0755), 0);
    Outcome r = run({"account", "probe"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err,
              "talveno: unexpected second operand 'probe'\n"
              "Try 'talveno --help' for more information.\n");
    EXPECT_TRUE(probe_args.empty());
    EXPECT_EQ(register_runs, 0);
}

TEST(CommandLine, HelpListsTheCommandsOfTheTable) {
    Outcome r = run({"--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("   or: talveno COMMAND [ARGUMENTS]\n"), std::string::npos) << r.out;
    // The descriptions line up two blanks after the longest entry: "probe STATEMENT [DIR]" has 21
    // characters and "other [DIR]" 11, so the latter is followed by 12 blanks.
    EXPECT_NE(r.out.find("\nCommands:\n"
                         "  probe STATEMENT [DIR]  match a statement\n"
                         "  other [DIR]            write the register\n"
                         "'talveno COMMAND --help' gives all its options. A directory named "
                         "like a\ncommand is reached as ./NAME.\n"),
              std::string::npos)
        << r.out;
    // A table that holds nothing but its end mark must make every mention of commands disappear
    // from the help.
    Outcome bare = run({"--help"}, empty_table);
    EXPECT_EQ(bare.status, 0);
    EXPECT_EQ(bare.out.find("COMMAND"), std::string::npos) << bare.out;
    EXPECT_EQ(bare.out.find("Commands:"), std::string::npos) << bare.out;
    EXPECT_NE(bare.out.find("Usage: talveno [DIR]\n"), std::string::npos) << bare.out;
}

}  // namespace
