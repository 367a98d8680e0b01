// The built binary: the command line without a terminal, and on a
// pseudo-terminal that a refused DIR never touches.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

// Runs the built binary as a child process and checks its exit status, its output and the files it
// leaves behind. One route sends both outputs to files that are read after the child has ended;
// the other puts the child on a pseudo-terminal and gathers its output while it runs. Both build
// the argument list before the fork and turn the wait status into one number with end_status. A
// PtyRun carries the process, the descriptors and the text seen so far from pty_start through the
// calls of pty_read_until, and its destructor cleans up.
struct Outcome {
    int status;  // exit status, or 1000 + signal
    std::string out;
    std::string err;
};

// An exit status fits in 0 to 255, so the offset of 1000 keeps a death by signal apart from it:
// killed by SIGTERM (15) gives 1015, while a program that catches the signal and exits with 143
// gives 143.
int end_status(int wstatus) {
    return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 1000 + WTERMSIG(wstatus);
}

// The pointers aim into the strings of words, so the vector must outlive the result and stay
// unchanged after this call; that is why callers insert the binary's path first. The closing null
// pointer tells execv where the list ends.
std::vector<char*> argv_of(std::vector<std::string>& words) {
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    return argv;
}

// Runs the binary in the current directory with standard input from
// /dev/null and both outputs in files, so no terminal is anywhere.
Outcome run_binary(std::vector<std::string> words) {
    words.insert(words.begin(), TALVENO_BINARY);
    std::vector<char*> argv = argv_of(words);
    pid_t pid = fork();
    if (pid == 0) {
        int in = open("/dev/null", O_RDONLY);
        int out = open(".out", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(".err", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        execv(argv[0], argv.data());
        // Reached only when execv fails. _exit leaves out the exit handlers and stdio flushing the
        // child inherited from the test program, and 127 then shows up as the status.
        _exit(127);
    }
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    // Read after the wait, when the child has ended and its output is complete.
    Outcome r{end_status(wstatus), read_file(".out"), read_file(".err")};
    unlink(".out");
    unlink(".err");
    return r;
}

const char HINT[] = "Try 'talveno --help' for more information.\n";
const char NO_TERMINAL[] = "talveno: standard input and output must be a terminal\n";

struct Case {
    std::vector<std::string> words;
    int status;
    // RECONCILE and CHECKS are markers as well. Cases with a marker have the beginning of their
    // output checked instead of the whole text.
    std::string out;  // the whole of standard output, or "HELP"
    std::string err;  // the whole of standard error
};

TEST(Binary, CommandLinesWithoutATerminal) {
    TempDir dir;
    ASSERT_EQ(mkdir("account", 0755), 0);
    // A directory named like an option: the word -d alone must be refused as an unknown option,
    // while the same word after -- is an operand and opens.
    ASSERT_EQ(mkdir("-d", 0755), 0);
    write_file("plain", "not a directory\n");
    const std::string version = "talveno " TALVENO_VERSION "\n";
    const Case cases[] = {
        {{"--help"}, 0, "HELP", ""},
        {{"-h"}, 0, "HELP", ""},
        {{"--he"}, 0, "HELP", ""},
        {{"account", "--help"}, 0, "HELP", ""},
        {{"--help", "--bogus"}, 0, "HELP", ""},
        {{"--version"}, 0, version, ""},
        {{"-V"}, 0, version, ""},
        {{"-Vh"}, 0, version, ""},
        // A command's own --help, not the front door's.
        // Its whole text is a regression case (tests/regress/reconcile/help).
        {{"reconcile", "--help"}, 0, "RECONCILE", ""},
        {{"export", "--help"},
         0,
         "Usage: talveno export [--format=FORMAT] [--account NAME] [DIR]\n"
         "\n"
         "Writes the whole account in DIR (default: the current directory) on standard\n"
         "output, oldest file first, and changes nothing.\n"
         "\n"
         "Options:\n"
         "      --format FORMAT  the form of the output: csv (the default), ledger,\n"
         "                       beancount or qif (Formats, below)\n"
         "      --account NAME   the register's account in a journal or beancount file\n"
         "                       (default Assets:Checking)\n"
         "  -h, --help           print this help and exit\n"
         "\n"
         "Formats:\n"
         "  csv        every row as CSV\n"
         "  ledger     a journal for ledger and hledger\n"
         "  beancount  a beancount file ('*' marked rows, '!' the others)\n"
         "  qif        a bank register in QIF for desktop money programs\n"
         "\n"
         "The journal forms date each row by its comment's MM/DD (or MM/DD/YY); see\n"
         "man talveno for the year and for rows without a date.\n",
         ""},
        {{"checks", "--help"}, 0, "CHECKS", ""},
        {{"--bogus"}, 2, "", std::string("talveno: unknown option '--bogus'\n") + HINT},
        {{"--bogus=1"}, 2, "", std::string("talveno: unknown option '--bogus'\n") + HINT},
        {{"-x"}, 2, "", std::string("talveno: unknown option '-x'\n") + HINT},
        {{"-d"}, 2, "", std::string("talveno: unknown option '-d'\n") + HINT},
        {{"--version=2"},
         2,
         "",
         std::string("talveno: option '--version' takes no argument\n") + HINT},
        {{"account", "plain"},
         2,
         "",
         std::string("talveno: unexpected second operand 'plain'\n") + HINT},
        {{"missing"},
         2,
         "",
         "talveno: cannot open account directory 'missing': No such file or directory\n"},
        {{"plain"}, 2, "", "talveno: cannot open account directory 'plain': Not a directory\n"},
        {{""}, 2, "", "talveno: cannot open account directory '': No such file or directory\n"},
        {{"bad\033[2J"},
         2,
         "",
         "talveno: cannot open account directory 'bad?[2J': No such file or directory\n"},
        // The register itself is reached: it refuses to run without a terminal.
        {{}, 2, "", NO_TERMINAL},
        {{"account"}, 2, "", NO_TERMINAL},
        {{"--", "-d"}, 2, "", NO_TERMINAL},
    };
    for (const Case& c : cases) {
        std::string shown;
        // The label of a failing case, for example " [account] [--help]"; the brackets keep an
        // empty word visible.
        for (const std::string& w : c.words) shown += " [" + w + "]";
        Outcome r = run_binary(c.words);
        EXPECT_EQ(r.status, c.status) << shown;
        if (c.out == "RECONCILE") {
            // With position 0, rfind can match nowhere but at the start, so this is a test for a
            // prefix.
            EXPECT_EQ(r.out.rfind("Usage: talveno reconcile [OPTIONS] STATEMENT [DIR]\n", 0), 0u)
                << shown << "\n"
                << r.out;
        } else if (c.out == "CHECKS") {
            EXPECT_EQ(r.out.rfind("Usage: talveno checks [--as-of MM/DD/YYYY] [DIR]\n", 0), 0u)
                << shown << "\n"
                << r.out;
        } else if (c.out == "HELP") {
            EXPECT_EQ(r.out.rfind("Usage: talveno [DIR]\n", 0), 0u) << shown << "\n" << r.out;
            EXPECT_NE(r.out.find("man talveno"), std::string::npos) << shown;
        } else {
            EXPECT_EQ(r.out, c.out) << shown;
        }
        EXPECT_EQ(r.err, c.err) << shown;
    }
    // Neither a refused run nor one that got as far as asking for a terminal may create an account
    // file.
    EXPECT_FALSE(path_exists("checking.act"));
    EXPECT_FALSE(path_exists("account/checking.act"));
}

TEST(Binary, HelpOrVersionThatCannotBeWrittenIsAFailure) {
    TempDir dir;
    for (const char* option : {"--help", "--version"}) {
        // The shell does the redirection: /dev/full can be opened, but writing to it fails with
        // ENOSPC. Output that is buffered meets the error only when it is flushed, so the binary
        // has to notice it there to end with 2.
        int status = std::system(
            (std::string(TALVENO_BINARY) + " " + option + " >/dev/full 2>err.txt").c_str());
        // WEXITSTATUS has a meaning only after a normal exit, so this comes first.
        ASSERT_TRUE(WIFEXITED(status)) << option;
        EXPECT_EQ(WEXITSTATUS(status), 2) << option;
        EXPECT_EQ(read_file("err.txt"),
                  "talveno: cannot write to standard output: No space left on device\n")
            << option;
    }
}

TEST(Binary, HelpSaysWhatItIsTheFormsTheFilesAndWhereTheKeysAre) {
    TempDir dir;
    Outcome r = run_binary({"--help"});
    ASSERT_EQ(r.status, 0);
    for (const char* piece :
         {"check register", "talveno --help | --version", "checking.act", "checking.001",
          "checking.old", "checking.bad", "act_prev.old", "-V, --version", "man talveno"}) {
        EXPECT_NE(r.out.find(piece), std::string::npos) << piece << "\n" << r.out;
    }
    // The lambda cuts the text at its line ends and drops them, so "ab", line end, "cd", line end
    // gives two lines. Text after the last line end would not be looked at. The returned vector
    // lives until the loop is over.
    for (const std::string& line : [&] {
             std::vector<std::string> lines;
             size_t start = 0;
             for (size_t end; (end = r.out.find('\n', start)) != std::string::npos; start = end + 1)
                 lines.push_back(r.out.substr(start, end - start));
             return lines;
         }()) {
        EXPECT_LE(line.size(), 80u) << line;
    }
}

// The binary on a fresh 80x25 pseudo-terminal in the current directory.
struct PtyRun {
    pid_t pid = -1;
    int master = -1;
    int slave = -1;  // kept open, so the terminal's settings can be read
    std::string seen;
    bool ended = false;
    // Also runs when a fatal assertion leaves the test early, so a program still on the
    // pseudo-terminal is killed and reaped. The pid test matters because kill with -1 would signal
    // many processes; ended matters because a reaped pid may belong to another process.
    ~PtyRun() {
        if (pid > 0 && !ended) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (master >= 0) close(master);
        if (slave >= 0) close(slave);
    }
};

// Opens the terminal pair before the fork so that both processes hold it. False means that no
// terminal or no child could be had; a failed execv still returns true and shows up later as
// status 127.
bool pty_start(PtyRun& p, std::vector<std::string> words) {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    if (openpty(&p.master, &p.slave, nullptr, nullptr, &size) != 0) return false;
    words.insert(words.begin(), TALVENO_BINARY);
    std::vector<char*> argv = argv_of(words);
    p.pid = fork();
    if (p.pid == 0) {
        // Only a session leader without a controlling terminal can take one with TIOCSCTTY, and
        // setsid makes the child just that. The order of these two calls therefore matters.
        setsid();
        ioctl(p.slave, TIOCSCTTY, 0);
        dup2(p.slave, 0);
        dup2(p.slave, 1);
        dup2(p.slave, 2);
        close(p.master);
        // A fixed terminal type, so the result does not depend on where the tests are run.
        setenv("TERM", "xterm", 1);
        execv(argv[0], argv.data());
        _exit(127);
    }
    return p.pid > 0;
}

// Reads what the program writes until want appears in it or the program
// has ended and written everything; false when ten seconds pass first.
bool pty_read_until(PtyRun& p, const std::string& want, int* status) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd fd{p.master, POLLIN, 0};
        // A short wait, so that a quiet terminal lets the loop look at the process and the
        // deadline about every 50 milliseconds.
        int ready = poll(&fd, 1, 50);
        if (ready > 0) {
            char buf[4096];
            ssize_t n = read(p.master, buf, sizeof buf);
            if (n > 0) p.seen.append(buf, static_cast<size_t>(n));
            // The search covers everything gathered so far, so a text split between two reads is
            // found. The continue below it takes further output before the process is checked for
            // its end.
            if (!want.empty() && p.seen.find(want) != std::string::npos) return true;
            continue;
        }
        // Reached when the process has been reaped and a further poll found nothing. With an empty
        // want that is success; otherwise the program ended without writing the text.
        if (p.ended) return want.empty();
        int wstatus = 0;
        // With a null status the process is not reaped here, so its end goes unnoticed and a text
        // that does not come costs the full ten seconds. WNOHANG keeps the loop from blocking on a
        // running program.
        if (status != nullptr && waitpid(p.pid, &wstatus, WNOHANG) == p.pid) {
            *status = end_status(wstatus);
            p.ended = true;  // one more empty poll: all it wrote is read
        }
    }
    return false;
}

// Compares input, output and local modes and the control characters; c_cflag is left out of the
// comparison.
bool same_settings(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag &&
           std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

TEST(Binary, ARefusedDirectoryNeverTouchesTheTerminal) {
    TempDir dir;
    PtyRun p;
    ASSERT_TRUE(pty_start(p, {"missing"}));
    termios before{};
    ASSERT_EQ(tcgetattr(p.slave, &before), 0);
    int status = -1;
    // An empty want runs the program to its end. The expected text below ends in \r\n because the
    // terminal's output processing puts a carriage return before the line feed.
    ASSERT_TRUE(pty_read_until(p, "", &status)) << p.seen;
    EXPECT_EQ(status, 2);
    // One line, no escape sequence, the terminal's settings as they were.
    EXPECT_EQ(p.seen,
              "talveno: cannot open account directory 'missing': No such file or directory\r\n");
    termios after{};
    ASSERT_EQ(tcgetattr(p.slave, &after), 0);
    EXPECT_TRUE(same_settings(before, after));
}

TEST(Binary, AGoodDirectoryReachesTheTerminal) {
    // The other side of the check above: the same pseudo-terminal shows when
    // the terminal is taken over.
    TempDir dir;
    ASSERT_EQ(mkdir("account", 0755), 0);
    PtyRun p;
    ASSERT_TRUE(pty_start(p, {"account"}));
    termios before{};
    ASSERT_EQ(tcgetattr(p.slave, &before), 0);
    ASSERT_TRUE(pty_read_until(p, "continue...", nullptr)) << p.seen;
    // An escape character and changed settings together show that the terminal was taken over, the
    // two things the refused directory must not cause.
    EXPECT_NE(p.seen.find('\033'), std::string::npos);
    termios during{};
    ASSERT_EQ(tcgetattr(p.slave, &during), 0);
    EXPECT_FALSE(same_settings(before, during));
    kill(p.pid, SIGTERM);
    int status = -1;
    ASSERT_TRUE(pty_read_until(p, "", &status)) << p.seen;
    // 128 + 15, as an ordinary exit status: the program caught SIGTERM and left by itself. Had the
    // signal killed it, end_status would have given 1015 and the settings could not have been put
    // back.
    EXPECT_EQ(status, 143);
    termios after{};
    ASSERT_EQ(tcgetattr(p.slave, &after), 0);
    EXPECT_TRUE(same_settings(before, after));
    EXPECT_FALSE(path_exists("checking.act"));
    EXPECT_FALSE(path_exists("account/checking.act"));
}

}  // namespace
