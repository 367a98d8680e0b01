// The whole program under bad input: damaged account files and senseless key
// streams end cleanly, leave every account file loadable, and nothing read
// from a file reaches the terminal as a control sequence.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "app/main_loop.h"
#include "console/console.h"
#include "files/account_file.h"
#include "register/register.h"
#include "support/bad_files.h"
#include "support/scenario.h"
#include "support/test_support.h"

namespace {

// Every way the program ends, and the headless end of the keys.
const std::set<int> PROGRAM_STATUSES = {0, 11, 12, 16, 21, 31, 32, 41, 50, 51, 59, 62, 66, 67, 97};

std::string active_file(unsigned count, const std::string& rows) {
    char head[96];
    std::snprintf(head, sizeof head,
                  "2.00  checking.act  checking.act \r\n%4u   06/15/90   14:30:00\r\n", count);
    return head + rows;
}

const std::string BLANKS(19, ' ');
// More digits than any field shows, before and after the point.
const char* const WIDE = "\"+\"99999999999999999999.99999999";

std::string padded(std::string s) {
    s.resize(19, ' ');
    return s;
}

// Damaged files the reader takes leniently.
struct Damaged {
    const char* what;
    std::string bytes;
};

std::vector<Damaged> damaged_files() {
    std::string many;
    for (unsigned i = 1; i < 501; ++i)
        many += entry_text(' ', 100 + i, "\"-\"1.0", "\"+\"1.0", "\"+\"1.0", BLANKS);
    return {
        {"largest amounts",
         active_file(2, entry_text('X', 0, "\"+\"4294967295.99", "\"+\"4294967295.99",
                                   "\"+\"4294967295.99", BLANKS) +
                            entry_text(' ', 65535, "\"-\"4294967295.99", "\"-\"4294967295.99",
                                       "\"+\"0.0", BLANKS) +
                            entry_text(' ', 9999, "\"-\"0.0", "\"+\"0.0", "\"+\"0.0", BLANKS))},
        {"cents far above 99",
         active_file(1, entry_text(' ', 0, "\"+\"5.65535", "\"+\"5.65535", "\"+\"5.65535", BLANKS) +
                            entry_text(' ', 101, "\"-\"0.999", "\"-\"0.999", "\"+\"0.0", BLANKS))},
        {"signs and marks that are neither",
         active_file(1,
                     entry_text('?', 0, "\"*\"5.0", "\"\"\"5.0", "\"\x01\"5.0", BLANKS) +
                         entry_text('\x1b', 101, "\"\x7f\"1.0", "\"Z\"4.0", "\"+\"5.0", BLANKS))},
        {"control and high bytes in comments",
         active_file(1, entry_text(' ', 0, "\"+\"5.0", "\"+\"5.0", "\"+\"5.0",
                                   padded("\x1b[2J\x1b]2;x\x07\t\r\n\b")) +
                            entry_text(' ', 101, "\"-\"0.0", "\"+\"5.0", "\"+\"5.0",
                                       padded("\xff\xfe\x9b\x80\xc9\xcd")))},
        {"NUL bytes in comments",
         active_file(1, entry_text(' ', 0, "\"+\"5.0", "\"+\"5.0", "\"+\"5.0",
                                   std::string("a\0b\0c", 5) + std::string(14, ' ')) +
                            entry_text(' ', 101, "\"-\"0.0", "\"+\"5.0", "\"+\"5.0",
                                       std::string(19, '\0')))},
        {"count of 500 in the active file (a full file)",
         active_file(500, entry_text(' ', 0, "\"+\"1.0", "\"+\"1.0", "\"+\"1.0", BLANKS) + many)},
        {"rows missing after the header",
         active_file(40, entry_text(' ', 0, "\"+\"1.0", "\"+\"1.0", "\"+\"1.0", BLANKS))},
        {"figures wider than their fields",
         active_file(1,
                     entry_text(' ', 0, WIDE, WIDE, WIDE, BLANKS) +
                         entry_text(' ', 101, WIDE, "\"-\"99999999999999999999.9", WIDE, BLANKS))},
    };
}

void expect_accounts_load(const ScenarioResult& r) {
    for (const auto& [name, bytes] : r.files) {
        bool account =
            name == "checking.act" || (name.size() == 12 && name.compare(0, 9, "checking.") == 0 &&
                                       name != "checking.old" && name != "checking.bad");
        if (!account) continue;
        fresh_register(name == "checking.act");
        EXPECT_EQ(parse_account_text(bytes, nullptr), 0) << name << " no longer loads";
    }
}

// Looking at every row in both views, typing an amount and a comment,
// saving, then quitting without a further save.
const char* const TOUR =
    "x{F9}{HOME}{PGDN}{PGDN}{END}{UP}{UP}{DOWN}{F9}{PGUP}{HOME}{END}7.07{ENTER}{SPACE}{ALTD}"
    "{ESC}fs{ESC}qyn";

TEST(BadInput, DamagedFilesThroughTheWholeProgram) {
    for (const Damaged& d : damaged_files()) {
        SCOPED_TRACE(d.what);
        Scenario s;
        s.files["checking.act"] = d.bytes;
        s.keys = keys_from(TOUR);
        s.date = "06/16/90";
        s.time = "09:05:07";
        ScenarioResult r = run_scenario(s);
        EXPECT_TRUE(r.exited) << "ended by a signal or without its screen\n" << r.error_output;
        EXPECT_TRUE(PROGRAM_STATUSES.count(r.exit_status)) << r.exit_status << "\n"
                                                           << r.error_output;
        expect_accounts_load(r);
    }
}

// The loader's damaged files, each given to the whole program: a refused one
// ends with its status and message and stays as it was; one that loads is
// drawn inside the frame on the first screen and survives the tour.
TEST(BadInput, EveryDamagedFileOfTheLoaderThroughTheWholeProgram) {
    int toured = 0;
    for (const BadFile& bad : bad_files()) {
        SCOPED_TRACE(bad.what);
        Scenario s;
        s.files["checking.act"] = bad.bytes;
        s.date = "06/16/90";
        s.time = "09:05:07";
        s.keys = keys_from("x");
        ScenarioResult first = run_scenario(s);
        ASSERT_TRUE(first.exited) << "ended by a signal or without its screen\n"
                                  << first.error_output;
        s.keys = keys_from(TOUR);
        ScenarioResult r = run_scenario(s);
        ASSERT_TRUE(r.exited) << "ended by a signal or without its screen\n" << r.error_output;
        if (bad.status != 0) {
            EXPECT_EQ(first.exit_status, bad.status) << first.error_output;
            EXPECT_EQ(r.exit_status, bad.status) << r.error_output;
            EXPECT_NE(r.ascii_screen().find(bad.message), std::string::npos) << r.ascii_screen();
            EXPECT_EQ(r.files.at("checking.act"), bad.bytes) << "a refused file was written";
            continue;
        }
        EXPECT_EQ(first.exit_status, 97) << "the first screen does not wait for keys\n"
                                         << first.error_output;
        for (int line : {4, 6, 7})
            for (int col : {14, 20, 40, 60, 80})
                EXPECT_EQ(first.cells(line, col, col), "|") << line << " " << col << "\n"
                                                            << first.ascii_screen();
        EXPECT_TRUE(PROGRAM_STATUSES.count(r.exit_status)) << r.exit_status << "\n"
                                                           << r.error_output;
        expect_accounts_load(r);
        ++toured;
    }
    EXPECT_GT(toured, 0);
}

// Randomly damaged files, each given to the whole program (the loader's own
// tests read thousands more): the first screen is drawn, a few moves and the
// comments view, and the program ends as it does or waits for keys, with no
// file written.
TEST(BadInput, MutatedFilesThroughTheWholeProgram) {
    const std::string seeds[] = {fixture("file_worked_example.act"),
                                 fixture("file_closed_quotes.act")};
    std::mt19937 rng(20261222);
    std::map<int, int> endings;
    for (int round = 0; round < 200; ++round) {
        Scenario s;
        s.files["checking.act"] = mutated_account_text(seeds[round % 2], rng);
        s.keys = keys_from("x{END}{UP}{UP}{F9}{HOME}{PGDN}");
        s.date = "06/16/90";
        s.time = "09:05:07";
        ScenarioResult r = run_scenario(s);
        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_TRUE(r.exited) << "ended by a signal or without its screen\n" << r.error_output;
        EXPECT_TRUE(PROGRAM_STATUSES.count(r.exit_status)) << r.exit_status << "\n"
                                                           << r.error_output;
        EXPECT_EQ(r.files.at("checking.act"), s.files.at("checking.act")) << "a file was written";
        ++endings[r.exit_status];
    }
    std::printf("[ damaged files ] 200 runs; exit statuses:");
    for (const auto& [status, count] : endings) std::printf(" %d x%d", status, count);
    std::printf("\n");
    EXPECT_GT(endings[97], 100) << "most damaged files load and wait for keys";
}

// Deterministic streams of keys, weighted towards the ones that do something.
std::vector<int> random_keys(unsigned seed, int count) {
    static const char PLAIN[] = "0123456789.+-*xXyYnNcCqQfFsSpP1234?hH \r\x1b\b\x7f\n";
    static const int SCANS[] = {SCAN_ALT_D, SCAN_F9,   SCAN_F10,   SCAN_HOME, SCAN_UP,
                                SCAN_PGUP,  SCAN_LEFT, SCAN_RIGHT, SCAN_END,  SCAN_DOWN,
                                SCAN_PGDN,  SCAN_INS,  SCAN_DEL};
    std::vector<int> keys;
    unsigned x = seed * 2654435761u + 1;
    auto next = [&x] {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        return x;
    };
    while (static_cast<int>(keys.size()) < count) {
        unsigned r = next() % 100;
        if (r < 20) {
            keys.push_back(0);
            keys.push_back(SCANS[next() % (sizeof SCANS / sizeof SCANS[0])]);
        } else if (r < 97) {
            keys.push_back(static_cast<unsigned char>(PLAIN[next() % (sizeof PLAIN - 1)]));
        } else {
            keys.push_back(static_cast<int>(next() % 256));
        }
    }
    return keys;
}

std::string small_series_file(const char* prev, const char* next, bool active, unsigned first,
                              unsigned rows) {
    std::string body =
        entry_text(' ', first - 1, "\"+\"100.0", "\"+\"100.0", "\"+\"100.0", padded("Carry-over."));
    for (unsigned i = 1; i <= rows; ++i)
        body += entry_text(' ', first - 1 + i, "\"-\"1.5", "\"+\"98.50", "\"+\"100.0", BLANKS);
    if (active)
        body += entry_text(' ', first + rows, "\"-\"0.0", "\"+\"98.50", "\"+\"100.0", BLANKS);
    char head[96];
    std::snprintf(head, sizeof head, "2.00  %12s  %12s \r\n%4u   06/15/90   14:30:00\r\n", prev,
                  next, active ? rows : rows + 1);
    return head + body;
}

TEST(BadInput, RandomKeyStreamsEndCleanly) {
    int runs = 0;
    std::map<int, int> endings;
    for (unsigned seed = 1; seed <= 40; ++seed) {
        Scenario s;
        if (seed % 3 == 1) {
            s.files["checking.act"] =
                small_series_file("checking.act", "checking.act", true, 101, 4);
        } else if (seed % 3 == 2) {
            s.files["checking.001"] =
                small_series_file("checking.act", "checking.act", false, 101, 30);
            s.files["checking.act"] =
                small_series_file("checking.001", "checking.act", true, 131, 2);
        }
        s.keys = random_keys(seed, 400);
        s.date = "06/16/90";
        s.time = "09:05:07";
        ScenarioResult r = run_scenario(s);
        SCOPED_TRACE("seed " + std::to_string(seed));
        EXPECT_TRUE(r.exited) << r.error_output;
        EXPECT_TRUE(PROGRAM_STATUSES.count(r.exit_status)) << r.exit_status << "\n"
                                                           << r.error_output;
        expect_accounts_load(r);
        ++endings[r.exit_status];
        ++runs;
    }
    std::printf("[ key streams ] %d runs of 400 keys; exit statuses:", runs);
    for (const auto& [status, count] : endings) std::printf(" %d x%d", status, count);
    std::printf("\n");
}

// --- the real terminal --------------------------------------------------

// Runs the program on a pseudo-terminal in dir, typing keys after the first
// screen has come; returns every byte the program wrote to the terminal.
std::string run_on_terminal(const std::string& dir, const std::vector<std::string>& keys,
                            int& status) {
    winsize size{25, 80, 0, 0};
    int master = -1;
    std::fflush(nullptr);
    pid_t pid = forkpty(&master, nullptr, nullptr, &size);
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(120);
        setenv("TERM", "xterm-256color", 1);
        setenv("LANG", "C.UTF-8", 1);
        setenv("LC_ALL", "C.UTF-8", 1);
        alarm(20);
        _exit(program_main());
    }
    std::string out;
    if (pid < 0) return out;
    size_t typed = 0;
    for (;;) {
        pollfd p{master, POLLIN, 0};
        int ready = poll(&p, 1, 300);
        if (ready > 0) {
            char buf[4096];
            ssize_t n = read(master, buf, sizeof buf);
            if (n <= 0) break;
            out.append(buf, static_cast<size_t>(n));
        } else if (typed < keys.size()) {
            // Quiet for a moment: the program waits for a key.
            const std::string& key = keys[typed++];
            if (write(master, key.data(), key.size()) < 0) break;
        } else if (ready == 0) {
            if (waitpid(pid, &status, WNOHANG) == pid) {
                close(master);
                return out;
            }
        }
    }
    close(master);
    waitpid(pid, &status, 0);
    return out;
}

const std::string F9 = "\x1b[20~";  // xterm

void expect_no_file_controls(const std::string& out) {
    ASSERT_FALSE(out.empty());
    ASSERT_NE(out.find("OWNED"), std::string::npos) << "the comments were not shown:\n" << out;
    EXPECT_EQ(out.find("\x1b]2;OWNED"), std::string::npos)
        << "a title sequence from the file reached the terminal";
    EXPECT_EQ(out.find('\x07'), std::string::npos) << "a bell from the file reached the terminal";
    EXPECT_EQ(out.find("\x1b[6n"), std::string::npos)
        << "a status request from the file reached the terminal";
    EXPECT_EQ(out.find('\x0e'), std::string::npos)
        << "a shift-out from the file reached the terminal";
}

// The escape sequences in these comments would clear the screen, set the
// window title and ring the bell if they reached the terminal raw.
TEST(BadInput, FileBytesNeverReachTheTerminalAsControls) {
    const std::string hostile =
        "\x1b]2;OWNED\x07\x1b[6n\x9b"
        "5n";
    TempDir dir;
    write_file(
        "checking.act",
        active_file(1, entry_text(' ', 0, "\"+\"5.0", "\"+\"5.0", "\"+\"5.0", padded(hostile)) +
                           entry_text(' ', 101, "\"-\"0.0", "\"+\"5.0", "\"+\"5.0",
                                      padded("\x1b[2J\x1b[?1049l\x0e"))));
    int status = -1;
    // Title, comments view, then quit without saving.
    std::string out = run_on_terminal(dir.path(), {"x", F9, "\x1b", "q", "y", "n"}, status);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 2)
        GTEST_SKIP() << "no usable terminal here: " << out;
    expect_no_file_controls(out);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// A fatal end left its last screen on the terminal after the program had
// let it go. A save the series refuses is told on the prompt line now and
// the session goes on: the comments on every screen of it are still only
// glyphs, and the quit without a save ends with the refusal's status.
TEST(BadInput, FileBytesOnTheLastScreenOfAFatalEnd) {
    TempDir dir;
    const std::string hostile = "\x1b]2;OWNED\x07\x1b[6n\x0e";
    std::string closed = "2.00  checking.act  checking.002 \r\n   2   06/15/90   14:30:00\r\n" +
                         entry_text(' ', 100, "\"+\"5.0", "\"+\"5.0", "\"+\"5.0", padded(hostile)) +
                         entry_text(' ', 101, "\"-\"1.0", "\"+\"4.0", "\"+\"5.0", padded(hostile));
    write_file("checking.001", closed);
    write_file("checking.act", small_series_file("checking.001", "checking.act", true, 102, 1));
    int status = -1;
    // To the previous file (sure, no save), comments view, save (sure): its next file is
    // missing. Then a key, and quit (sure) without a save.
    std::string out = run_on_terminal(
        dir.path(),
        {"x", "\x1b", "f", "p", "y", "n", F9, "\x1b", "f", "s", "y", "k", "\x1b", "q", "y", "n"},
        status);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 2)
        GTEST_SKIP() << "no usable terminal here: " << out;
    expect_no_file_controls(out);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 66) << status;
}

// Regression, a fault found here and since fixed: Previous file follows prev_file as the file
// states it. A damaged or planted link naming some other file of the directory ("notes" here) opens
// that file as an account, and a save then overwrites it with account text.
// Only "checking.act" and "checking." with three digits belong to the series.
TEST(BadInput, RegressLinkOutsideTheSeriesNeverOverwritesAFile) {
    const std::string notes = "shopping list\r\nmilk 2 eggs\r\n";
    Scenario s;
    s.files["checking.act"] = fixture("regress_prev_file_not_in_series.act");
    s.files["notes"] = notes;
    // Previous file (sure, no save), then Save (sure).
    s.keys = keys_from("x{ESC}fpyn{ESC}fsy{ESC}qyn");
    s.date = "06/16/90";
    s.time = "09:05:07";
    ScenarioResult r = run_scenario(s);
    EXPECT_TRUE(r.exited) << r.error_output;
    EXPECT_TRUE(PROGRAM_STATUSES.count(r.exit_status)) << r.exit_status;
    ASSERT_TRUE(r.files.count("notes"));
    EXPECT_EQ(r.files.at("notes"), notes) << "a file outside the series was written as an account";
}

// Regression, a fault found here and since fixed: a closed file whose count is 0 has no row at all
// (its last row is -1). End then highlights slot -1: a read before the slots, drawn over the frame
// line above the register (row 5).
TEST(BadInput, RegressClosedFileWithoutRowsKeepsTheHighlightInside) {
    Scenario s;
    s.files["checking.001"] = fixture("regress_closed_file_without_rows.001");
    s.files["checking.act"] = small_series_file("checking.001", "checking.act", true, 101, 1);
    // Previous file (sure, no save), End.
    s.keys = keys_from("x{ESC}fpyn{END}");
    ScenarioResult r = run_scenario(s);
    EXPECT_TRUE(r.exited) << r.error_output;
    EXPECT_TRUE(PROGRAM_STATUSES.count(r.exit_status)) << r.exit_status << "\n" << r.error_output;
    EXPECT_EQ(r.ascii_row(5).substr(0, 20), "+============+=====+") << "the frame was drawn over";
}

// Noise from the terminal: random bytes, broken escape sequences and a
// window that shrinks below 80x25 and grows back, then the end of the
// session. The program never crashes and gives the terminal back.
TEST(BadInput, TerminalNoiseAndResizes) {
    TempDir dir;
    write_file("checking.act", small_series_file("checking.act", "checking.act", true, 101, 3));
    winsize size{25, 80, 0, 0};
    int master = -1;
    std::fflush(nullptr);
    pid_t pid = forkpty(&master, nullptr, nullptr, &size);
    if (pid == 0) {
        if (chdir(dir.path().c_str()) != 0) _exit(120);
        setenv("TERM", "xterm-256color", 1);
        setenv("LANG", "C.UTF-8", 1);
        setenv("LC_ALL", "C.UTF-8", 1);
        setenv("CUPS_SERVER", "/nonexistent/talveno-test.sock", 1);
        alarm(30);
        _exit(program_main());
    }
    ASSERT_GT(pid, 0);
    std::string out;
    auto drain = [&](int ms) {
        for (;;) {
            pollfd p{master, POLLIN, 0};
            if (poll(&p, 1, ms) <= 0) return;
            char buf[4096];
            ssize_t n = read(master, buf, sizeof buf);
            if (n <= 0) return;
            out.append(buf, static_cast<size_t>(n));
        }
    };
    drain(500);
    unsigned x = 12345;
    const char* const SEQUENCES[] = {"\x1b[",     "\x1bO",  "\x1b[20~", "\x1b[1;5A",
                                     "\x1b[200~", "\x1b[M", "\xe2\x96", "\x1b\x1b"};
    for (int burst = 0; burst < 40; ++burst) {
        std::string noise;
        for (int i = 0; i < 24; ++i) {
            x = x * 1103515245u + 12345u;
            unsigned r = (x >> 16) % 100;
            if (r < 15) {
                noise += SEQUENCES[(x >> 8) % (sizeof SEQUENCES / sizeof SEQUENCES[0])];
            } else {
                noise += static_cast<char>((x >> 8) & 0xFF);
            }
        }
        if (write(master, noise.data(), noise.size()) < 0) break;
        if (burst == 10 || burst == 25) {
            winsize small{10, 40, 0, 0};
            ioctl(master, TIOCSWINSZ, &small);
            drain(100);
            ioctl(master, TIOCSWINSZ, &size);
        }
        drain(30);
    }
    kill(pid, SIGTERM);
    int status = 0;
    // A real time limit: once the program has let the terminal go, drain
    // returns at once and a count of drains would not wait at all.
    bool ended = false;
    for (auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
         !ended && std::chrono::steady_clock::now() < deadline;) {
        ended = waitpid(pid, &status, WNOHANG) == pid;
        if (!ended) {
            drain(50);
            usleep(10000);
        }
    }
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        ADD_FAILURE() << "the program did not end after SIGTERM";
    }
    drain(50);
    close(master);
    bool by_bad_signal =
        WIFSIGNALED(status) && WTERMSIG(status) != SIGTERM && WTERMSIG(status) != SIGHUP;
    EXPECT_FALSE(by_bad_signal) << "ended by signal " << WTERMSIG(status);
    if (WIFEXITED(status)) {
        int code = WEXITSTATUS(status);
        EXPECT_TRUE(PROGRAM_STATUSES.count(code) || code == 128 + SIGTERM || code == 128 + SIGHUP)
            << code;
    }
    // The alternate screen that was entered last was left again.
    size_t entered = out.rfind("\x1b[?1049h");
    ASSERT_NE(entered, std::string::npos);
    EXPECT_NE(out.find("\x1b[?1049l", entered), std::string::npos)
        << "the terminal was not given back";
}

// Regression, a fault found here and since fixed: the same conversion through a file visit:
// Previous file opens a closed file that holds version-1 text, and a yes to the question replaces
// the active file with its conversion.
TEST(BadInput, RegressVersion1ClosedFileOnAVisitKeepsTheActiveFile) {
    const std::string active = small_series_file("checking.001", "checking.act", true, 101, 2);
    Scenario s;
    s.files["checking.001"] = fixture("regress_version1_as_later_file.002");
    s.files["checking.act"] = active;
    s.keys = keys_from("x{ESC}fpynYY");
    ScenarioResult r = run_scenario(s);
    EXPECT_TRUE(r.exited) << r.error_output;
    ASSERT_TRUE(r.files.count("checking.act"));
    EXPECT_EQ(r.files.at("checking.act"), active) << "the active file was replaced";
}

// Regression, a fault found here and since fixed: a name read from a file comes back in a fatal
// message, and the message is also written to standard error, the terminal itself, once the screen
// is let go: there its bytes go out raw, escape sequences included. Such a name is now a damaged
// header: the file is refused as it is opened, its own name in the message, and the name read from
// it reaches the terminal nowhere.
TEST(BadInput, RegressFileNamesInFatalMessagesReachTheTerminalAsGlyphs) {
    TempDir dir;
    // next_file: an escape sequence that sets the window title, 10 bytes.
    std::string closed = "2.00  checking.act  \x1b]2;OWNED\x07 \r\n   2   06/15/90   14:30:00\r\n" +
                         entry_text(' ', 100, "\"+\"5.0", "\"+\"5.0", "\"+\"5.0", BLANKS) +
                         entry_text(' ', 101, "\"-\"1.0", "\"+\"4.0", "\"+\"5.0", BLANKS);
    write_file("checking.001", closed);
    write_file("checking.act", small_series_file("checking.001", "checking.act", true, 102, 1));
    int status = -1;
    std::string out = run_on_terminal(
        dir.path(), {"x", "\x1b", "f", "p", "y", "n", "\x1b", "f", "s", "y"}, status);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 2)
        GTEST_SKIP() << "no usable terminal here: " << out;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 31) << status;
    ASSERT_NE(out.find("Spurious file checking.001 exists"), std::string::npos)
        << "the message was not shown:\n"
        << out;
    EXPECT_EQ(out.find("\x1b]2;OWNED"), std::string::npos)
        << "a title sequence from the file reached the terminal";
    EXPECT_EQ(out.find('\x07'), std::string::npos) << "a bell from the file reached the terminal";
}

// Not on a terminal at all (input from a file, output to a pipe): one clear
// line and status 2, and no account file is touched or made.
TEST(BadInput, NoTerminalEndsWithOneLine) {
    TempDir dir;
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        int in = open("/dev/null", O_RDONLY);
        dup2(in, 0);
        dup2(fds[1], 1);
        dup2(fds[1], 2);
        close(fds[0]);
        alarm(10);
        _exit(program_main());
    }
    close(fds[1]);
    std::string out;
    char buf[512];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
    EXPECT_EQ(out.find('\x1b'), std::string::npos) << "terminal controls written to a pipe";
    EXPECT_FALSE(path_exists("checking.act"));
}

// A run that ends while the new account's questions are asked (here the keys
// run out, as when the terminal goes away) leaves no empty "checking.act"
// that the next start would refuse as spurious. Found by the key-stream fuzzer.
TEST(BadInput, RegressNewAccountEndedMidDialogueLeavesNoFile) {
    for (const char* keys : {"x", "x%", "x101{ENTER}y", "x101{ENTER}y50"}) {
        SCOPED_TRACE(keys);
        Scenario s;
        s.keys = keys_from(keys);
        ScenarioResult r = run_scenario(s);
        EXPECT_EQ(r.exit_status, 97) << r.error_output;
        EXPECT_FALSE(r.files.count("checking.act")) << "a half-made account file was left";
    }
}

}  // namespace
