// Any key stream into the whole program, headless, on one of a few small
// accounts. The program ends its process on every way out, so each input runs
// in a forked child; the child hands its coverage counters back to the parent
// through shared memory so that the fuzzer still sees what the input reached.
//
// Input: one byte choosing the account (its low seven bits) and how the keys
// come (its high bit), then keys. Without the high bit a 0 byte is an
// extended key: the next byte picks its scan code from the keys the program
// knows. With it the keys are the bytes a terminal sends, decoded as the
// terminal backend decodes them. Accounts 5 and 6 come from the input
// itself: two bytes give the length of a file that follows them, put as
// "checking.act" (5) or as a closed "checking.001" before a small active
// file, opened first with Previous file (6). Account 7 is hostile: figures
// wider than every field (on the first screen already), cents far above 99,
// eight dollar digits.
//
// Findings: a sanitizer report or signal in the child, an exit status the
// program does not have, a run that goes on for seconds without reading a key,
// or an account file left behind that no longer loads.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/main_loop.h"
#include "console/clock.h"
#include "console/console.h"
#include "console/headless.h"
#include "console/terminal_keys.h"
#include "files/account_file.h"
#include "register/register.h"

// child_coverage.cpp
uint8_t* coverage_counters();
size_t coverage_counter_count();

namespace {

const int SCANS[] = {SCAN_ALT_D, SCAN_F9,   SCAN_F10,   SCAN_HOME,      SCAN_UP,
                     SCAN_PGUP,  SCAN_LEFT, SCAN_RIGHT, SCAN_END,       SCAN_DOWN,
                     SCAN_PGDN,  SCAN_INS,  SCAN_DEL,   SCAN_UNUSED_KEY};
constexpr int SCAN_COUNT = sizeof SCANS / sizeof SCANS[0];

// Every status the program ends with, and the headless end of the keys.
const int EXPECTED_STATUSES[] = {
    0, 11, 12, 16, 21, 31, 32, 41, 50, 51, 59, 62, 66, 67, KEYS_EXHAUSTED_STATUS};

uint8_t* shared_counters = nullptr;
size_t counter_bytes = 0;
std::string base_dir;

std::string child_output_path;

void fail(const char* why, const std::string& detail = "") {
    if (!child_output_path.empty()) {
        std::ifstream in(child_output_path, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        std::fprintf(stderr, "--- child output ---\n%s\n--- end ---\n", out.str().c_str());
    }
    std::fprintf(stderr, "whole-program property broken: %s %s\n", why, detail.c_str());
    std::abort();
}

std::string slurp(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void spill(const std::string& name, const std::string& bytes) {
    std::ofstream out(name, std::ios::binary);
    out << bytes;
}

// One entry line with a 19-character (or, for version 1, 20) comment.
std::string entry_line(char mark, unsigned number, char sign, unsigned long dollars, unsigned cents,
                       unsigned long total, unsigned long balance, const char* comment,
                       int width = 19) {
    char line[160];
    std::snprintf(line, sizeof line,
                  "\"%c\"%u  \"%c\"%lu.%u  \"+\"%lu.0  \"+\"%lu.0  \"%-*.*s\" \r\n", mark, number,
                  sign, dollars, cents, total, balance, width, width, comment);
    return line;
}

std::string header(const char* version, const char* prev, const char* next, unsigned count) {
    char line[128];
    std::snprintf(line, sizeof line, "%4s  %12s  %12s \r\n%4u   06/15/90   14:30:00\r\n", version,
                  prev, next, count);
    return line;
}

// An account of `rows` transactions of one dollar each after an opening
// balance of 1000: checks numbered from 101, every fifth a deposit.
std::string account(const char* version, const char* prev, const char* next, bool active,
                    unsigned rows, int width = 19) {
    unsigned count = active ? rows : rows + 1;
    std::string text = header(version, prev, next, count);
    text += entry_line('O', 0, '+', 1000, 0, 1000, 1000, "Opening", width);
    unsigned long total = 1000;
    for (unsigned i = 1; i <= rows; ++i) {
        bool deposit = i % 5 == 0;
        total = deposit ? total + 1 : total - 1;
        text += entry_line(i % 3 == 0 ? 'X' : ' ', deposit ? 0 : 100 + i, deposit ? '+' : '-', 1, 0,
                           total, 1000, i % 7 == 0 ? "rent \"March\"" : "", width);
    }
    if (active) text += entry_line(' ', 101 + rows, '-', 0, 0, total, 1000, " ", width);
    return text;
}

std::string v1_original;

// The program's state as a fresh process has it. The parent reads the files
// a run leaves with the same code, so each child starts from this copy, or
// one input's leftovers would steer the next.
Register pristine_register;
uint8_t pristine_active, pristine_show;
uint16_t pristine_confirm;

constexpr int ACCOUNT_CHOICES = 8;

// Figures no field can hold, as a damaged file may have them.
std::string hostile_account() {
    const char* wide = "\"+\"99999999999999999999.99999999";
    std::string text = header("2.00", "checking.act", "checking.act", 3);
    char line[200];
    std::snprintf(line, sizeof line, "\"O\"0  %s  %s  %s  \"%-19s\" \r\n", wide, wide, wide,
                  "wide");
    text += line;
    std::snprintf(line, sizeof line,
                  "\" \"101  \"-\"20000000.5  %s  \"-\"4294967295.65535  \"%-19s\" \r\n", wide,
                  "eight digits");
    text += line;
    std::snprintf(line, sizeof line,
                  "\"X\"102  \"+\"1.999  \"-\"18446744073709551617.0  %s  \"%-19s\" \r\n", wide,
                  "cents");
    text += line;
    // The new-entry row too, so that the first screen's header shows them.
    std::snprintf(line, sizeof line, "\" \"103  \"-\"0.0  %s  %s  \"%-19s\" \r\n", wide, wide, " ");
    text += line;
    return text;
}

void set_up_account(int which, const std::string& given, std::string& first_keys) {
    switch (which) {
        case 5:
            spill("checking.act", given);
            return;
        case 6:
            spill("checking.001", given);
            spill("checking.act", account("2.00", "checking.001", "checking.act", true, 2));
            first_keys =
                "x\x1b"
                "fpyn";  // title, Previous file, sure, no save
            return;
        case 7:
            spill("checking.act", hostile_account());
            break;
        case 0:  // no account yet
            break;
        case 1:
            spill("checking.act", account("2.00", "checking.act", "checking.act", true, 6));
            break;
        case 2:
            spill("checking.001", account("2.00", "checking.act", "checking.002", false, 20));
            spill("checking.002", account("2.00", "checking.001", "checking.act", false, 4));
            spill("checking.act", account("2.00", "checking.002", "checking.act", true, 3));
            break;
        case 3:
            spill("checking.act", v1_original);
            break;
        default:  // one entry short of full: the next completed amount asks to continue
            spill("checking.act", account("2.00", "checking.act", "checking.act", true, 498));
            break;
    }
}

bool is_account_name(const std::string& n) {
    if (n == "checking.act") return true;
    if (n.size() != 12 || n.compare(0, 9, "checking.") != 0) return false;
    for (size_t i = 9; i < 12; ++i)
        if (n[i] < '0' || n[i] > '9') return false;
    return true;
}

// Every account file left must load, unless it is still as the run found it.
void check_files_left(const std::string& dir, const std::map<std::string, std::string>& initial) {
    DIR* d = opendir(dir.c_str());
    while (dirent* e = d ? readdir(d) : nullptr) {
        std::string n = e->d_name;
        if (n == "." || n == "..") continue;
        if (n.find(".tmp") != std::string::npos) fail("temporary file left after a clean exit:", n);
        if (!is_account_name(n)) continue;
        std::string text = slurp(dir + "/" + n);
        clear_register();
        reset_register_for_load();
        is_active_file = n == "checking.act" ? 1 : 0;
        int status = parse_account_text(text, nullptr);
        auto was = initial.find(n);
        if (was != initial.end() && was->second == text) continue;
        if (status != 0) fail("account file left that does not load:", n);
    }
    if (d) closedir(d);
}

void empty_and_remove(const std::string& dir) {
    DIR* d = opendir(dir.c_str());
    while (dirent* e = d ? readdir(d) : nullptr) {
        std::string n = e->d_name;
        if (n != "." && n != "..") unlink((dir + "/" + n).c_str());
    }
    if (d) closedir(d);
    rmdir(dir.c_str());
}

// A run that ends normally leaves nothing behind; after a finding the run
// directory stays, with the files of the input that broke something. Children
// end in hand_back_coverage and never get here.
void remove_base_dir() {
    empty_and_remove(base_dir + "/run");
    rmdir(base_dir.c_str());
}

void hand_back_coverage(int status, void*) {
    if (shared_counters && counter_bytes)
        std::memcpy(shared_counters, coverage_counters(), counter_bytes);
    _exit(status);
}

[[noreturn]] void run_child(const std::vector<int>& keys, const std::string& dir) {
    // A run that stops reading keys loops for ever: the default action ends it.
    signal(SIGALRM, SIG_DFL);
    alarm(5);
    if (chdir(dir.c_str()) != 0) _exit(120);
    // Sanitizer reports land here; the parent shows them with its finding.
    int fd = open("child-output.txt", O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd >= 0) {
        dup2(fd, 1);
        dup2(fd, 2);
        close(fd);
    }
    setenv("CUPS_SERVER", "/nonexistent/talveno-fuzz.sock", 1);
    unsetenv("PRINTER");
    clock_fix("06/16/90", "09:05:07");
    on_exit(hand_back_coverage, nullptr);
    reg = pristine_register;
    is_active_file = pristine_active;
    confirm_entry = pristine_confirm;
    show_mode = pristine_show;
    console_start_headless();
    headless_reset();
    headless_push_keys(keys);
    run_program();
}

// The account files of this input, written into dir; returns the keys.
std::vector<int> prepare_run(const uint8_t* data, size_t size, const std::string& dir,
                             std::map<std::string, std::string>& initial) {
    int which = (data[0] & 0x7F) % ACCOUNT_CHOICES;
    bool terminal_bytes = (data[0] & 0x80) != 0;
    size_t start = 1;
    std::string given, first_keys;
    if ((which == 5 || which == 6) && size >= 3) {
        size_t length = (static_cast<size_t>(data[1]) | static_cast<size_t>(data[2]) << 8) % 4096u;
        start = 3 + length < size ? 3 + length : size;
        given.assign(reinterpret_cast<const char*>(data) + 3, start - 3);
    }
    int back = open(".", O_RDONLY | O_DIRECTORY);
    if (back < 0 || chdir(dir.c_str()) != 0) std::abort();
    set_up_account(which, given, first_keys);
    for (const char* n : {"checking.act", "checking.001", "checking.002"})
        if (access(n, F_OK) == 0) initial[n] = slurp(n);
    if (fchdir(back) != 0) std::abort();
    close(back);

    std::vector<int> keys;
    for (char c : first_keys) keys.push_back(static_cast<unsigned char>(c));
    if (terminal_bytes) {
        set_terminal_keys(127, true, {});
        std::vector<int> decoded = decode_terminal_bytes(
            std::string(reinterpret_cast<const char*>(data) + start, size - start));
        keys.insert(keys.end(), decoded.begin(), decoded.end());
        return keys;
    }
    for (size_t i = start; i < size; ++i) {
        if (data[i] == 0 && i + 1 < size) {
            keys.push_back(0);
            keys.push_back(SCANS[data[++i] % SCAN_COUNT]);
        } else if (data[i] != 0) {
            keys.push_back(data[i]);
        }
    }
    return keys;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    pristine_register = reg;
    pristine_active = is_active_file;
    pristine_confirm = confirm_entry;
    pristine_show = show_mode;
    char dir[] = "/dev/shm/talveno-fuzz-keys-XXXXXX";
    if (!mkdtemp(dir) && (std::strcpy(dir, "/tmp/talveno-fuzz-keys-XXXXXX"), !mkdtemp(dir)))
        std::abort();
    base_dir = dir;
    std::atexit(remove_base_dir);
    counter_bytes = coverage_counter_count();
    if (counter_bytes) {
        void* p =
            mmap(nullptr, counter_bytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) std::abort();
        shared_counters = static_cast<uint8_t*>(p);
    }
    v1_original = account("1.00", "checking.act", "checking.act", true, 3, 20);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    std::string dir = base_dir + "/run";
    child_output_path = dir + "/child-output.txt";
    empty_and_remove(dir);
    if (mkdir(dir.c_str(), 0700) != 0) std::abort();
    if (shared_counters) std::memset(shared_counters, 0, counter_bytes);
    std::map<std::string, std::string> initial;
    std::vector<int> keys = prepare_run(data, size, dir, initial);

    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid < 0) std::abort();
    if (pid == 0) run_child(keys, dir);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
    }
    if (shared_counters) {
        uint8_t* own = coverage_counters();
        for (size_t i = 0; i < counter_bytes; ++i)
            if (shared_counters[i] > own[i]) own[i] = shared_counters[i];
    }

    if (WIFSIGNALED(status)) {
        fail(WTERMSIG(status) == SIGALRM ? "the program stopped reading keys (hang)"
                                         : "the program died of a signal",
             std::to_string(WTERMSIG(status)));
    }
    int code = WEXITSTATUS(status);
    bool known = false;
    for (int s : EXPECTED_STATUSES) known = known || s == code;
    if (!known) fail("unexpected exit status (sanitizer report above?)", std::to_string(code));

    check_files_left(dir, initial);
    return 0;
}
