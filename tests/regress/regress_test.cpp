// The companion commands' cases kept as data: one folder per case under
// tests/regress/ holding the account files, the statement, the arguments
// and the expected output and status. A new bank format or a found fault
// is a folder, not code. TALVENO_WRITE_REGRESS=1 writes stdout and status
// from the run instead of comparing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

// Names in a case folder that steer or describe the case. Whatever else lies there is copied to
// the working directory, so a new kind of control file needs its name here or the binary would
// find it among its own files.
const char* const META[] = {"args", "stdout", "stderr", "status",
                            "env",  "clock",  "after",  "README"};

bool is_meta(const std::string& name) {
    return std::find(std::begin(META), std::end(META), name) != std::end(META);
}

// A status of -1 remains when fork or waitpid fails. The child reports its own failed setup or
// execv as 127, and the test checks for both before it compares anything.
struct CaseRun {
    int status = -1;
    std::string out;
    std::string err;
};

// The binary run in dir with args, standard input from /dev/null; output and
// error go through files so that neither can block the other.
CaseRun run_case(const fs::path& dir, const std::vector<std::string>& args,
                 const std::vector<std::string>& env) {
    CaseRun run;
    // The child opens these paths after its chdir, so dir has to be absolute. The leading dot
    // keeps both names clear of the prefixes account_files looks for.
    std::string out_path = (dir / ".regress.out").string();
    std::string err_path = (dir / ".regress.err").string();
    pid_t pid = fork();
    if (pid < 0) return run;
    if (pid == 0) {
        // _exit and not exit: the child is a copy of the test process and must not flush its stdio
        // buffers or run its exit handlers.
        if (chdir(dir.c_str()) != 0) _exit(127);
        int in = open("/dev/null", O_RDONLY);
        int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || out < 0 || err < 0) _exit(127);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        // Set before the case's own lines, so that a TZ line in an env file replaces it.
        setenv("TZ", "UTC", 1);
        for (const std::string& line : env) {
            // Split at the first '=' only: A=b=c sets A to b=c. A line without '=' is skipped.
            size_t eq = line.find('=');
            if (eq != std::string::npos)
                setenv(line.substr(0, eq).c_str(), line.substr(eq + 1).c_str(), 1);
        }
        // execv takes writable char pointers. They point into binary and copy, so both strings
        // must stay alive and unchanged until the call; the null pointer ends the list.
        std::vector<char*> argv;
        std::string binary = TALVENO_BINARY;
        argv.push_back(binary.data());
        std::vector<std::string> copy = args;
        for (std::string& a : copy) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(binary.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return run;
    // A death by signal is folded into the same number as a shell does it: an abort, signal 6,
    // gives 134.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.out = read_file(out_path);
    run.err = read_file(err_path);
    fs::remove(out_path);
    fs::remove(err_path);
    return run;
}

// A folder at any depth is a case as soon as it holds a file called args, even an empty one.
// Directory order is unspecified, so the sort keeps the order of the tests the same from run to
// run.
std::vector<fs::path> every_case() {
    std::vector<fs::path> cases;
    fs::path root = TALVENO_REGRESS_DIR;
    if (!fs::exists(root)) return cases;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file() && entry.path().filename() == "args")
            cases.push_back(entry.path().parent_path());
    std::sort(cases.begin(), cases.end());
    return cases;
}

// Test names may hold only letters, digits and underscores: a folder ofx/bad-date becomes
// ofx_bad_date. Names must also be unique, so two folders must differ in more than their
// punctuation.
std::string case_name(const fs::path& dir) {
    std::string name = fs::relative(dir, TALVENO_REGRESS_DIR).string();
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

// The account files of a directory and their bytes, for "nothing else changed".
std::vector<std::pair<std::string, std::string>> account_files(const fs::path& dir) {
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto& entry : fs::directory_iterator(dir)) {
        std::string name = entry.path().filename().string();
        if (entry.is_regular_file() &&
            (name.rfind("checking.", 0) == 0 || name.rfind("act_prev.", 0) == 0))
            files.emplace_back(name, read_file(entry.path().string()));
    }
    std::sort(files.begin(), files.end());
    return files;
}

class RegressCase : public testing::TestWithParam<fs::path> {};

TEST_P(RegressCase, GivesItsOutputStatusAndFiles) {
    const fs::path& dir = GetParam();
    TempDir work;
    // The binary works on a copy, so a run that writes its account files leaves the case folder as
    // it was.
    for (const auto& entry : fs::directory_iterator(dir)) {
        std::string name = entry.path().filename().string();
        if (is_meta(name)) continue;
        fs::copy(entry.path(), fs::path(work.path()) / name, fs::copy_options::recursive);
    }
    // Taken after the copy and before the run: the state every later comparison of account files
    // starts from.
    auto before = account_files(work.path());
    std::vector<std::string> env;
    if (fs::exists(dir / "env")) env = text_lines(read_file((dir / "env").string()));
    // A fixed clock: libfaketime preloaded into the binary, as the terminal
    // tests do (the sanitizers then must not insist on coming first).
    if (fs::exists(dir / "clock")) {
        // Added after the lines of the env file, so these values win over the same names there.
        // They are set only in the child and take effect at its execv.
        env.push_back(std::string("LD_PRELOAD=") + TALVENO_FAKETIME_LIBRARY);
        env.push_back("FAKETIME=" + text_lines(read_file((dir / "clock").string())).at(0));
        env.push_back("ASAN_OPTIONS=verify_asan_link_order=0");
    }
    CaseRun run = run_case(work.path(), text_lines(read_file((dir / "args").string())), env);
    ASSERT_NE(run.status, 127) << "the binary did not start: " << run.err;
    ASSERT_GE(run.status, 0) << "the binary could not be run";

    // Only stdout and status are written; a case's stderr file and after folder are kept by hand.
    // The return skips every comparison.
    if (std::getenv("TALVENO_WRITE_REGRESS") != nullptr) {
        write_file((dir / "stdout").string(), run.out);
        write_file((dir / "status").string(), std::to_string(run.status) + "\n");
        return;
    }
    ASSERT_TRUE(fs::exists(dir / "status")) << dir << " has no status file";
    EXPECT_EQ(std::to_string(run.status), text_lines(read_file((dir / "status").string())).at(0))
        << "standard error: " << run.err;
    EXPECT_EQ(run.out, read_file((dir / "stdout").string()));
    if (fs::exists(dir / "stderr")) {
        EXPECT_EQ(run.err, read_file((dir / "stderr").string()));
    }

    auto after = account_files(work.path());
    // With an after folder, each file in it must exist after the run with the same bytes, and an
    // account file not named there must have existed before and be unchanged. Without one, the
    // whole lists are compared, so a file made, removed or altered fails the case.
    if (fs::exists(dir / "after")) {
        for (const auto& entry : fs::directory_iterator(dir / "after")) {
            std::string name = entry.path().filename().string();
            fs::path got = fs::path(work.path()) / name;
            ASSERT_TRUE(fs::exists(got)) << name << " is missing after the run";
            EXPECT_EQ(read_file(got.string()), read_file(entry.path().string())) << name;
        }
        for (const auto& [name, bytes] : after) {
            bool expected = fs::exists(dir / "after" / name);
            auto was = std::find_if(before.begin(), before.end(),
                                    [&](const auto& f) { return f.first == name; });
            if (!expected) {
                ASSERT_NE(was, before.end()) << name << " was made by the run";
                EXPECT_EQ(bytes, was->second) << name << " changed";
            }
        }
    } else {
        EXPECT_EQ(after, before) << "the run changed the account's files";
    }
}

// The folders are searched when the program starts, so a new case needs no rebuild.
INSTANTIATE_TEST_SUITE_P(Cases, RegressCase, testing::ValuesIn(every_case()),
                         [](const testing::TestParamInfo<fs::path>& param) {
                             return case_name(param.param);
                         });
// An absent or empty case folder gives no tests, which googletest would otherwise report as a
// failure.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(RegressCase);

}  // namespace
