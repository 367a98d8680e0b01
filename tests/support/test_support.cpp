/*
 * Gives tests a throwaway working directory, small file helpers and account-file texts built in
 * memory. Each TempDir enters its directory in a process-wide list; the destructor takes it out
 * again, and an exit handler removes the directories still listed. The text builders return
 * strings and touch no disk, so a test passes the result to write_file itself. The series builder
 * puts each row together from the figure and comment helpers, so column widths are settled there.
 */
#include "support/test_support.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "register/register.h"

#ifndef TALVENO_FIXTURES
// A relative fallback: it resolves against the current directory, which a live TempDir has
// changed.
#define TALVENO_FIXTURES "tests/fixtures"
#endif

namespace {

// Death tests re-run a test in a child that ends with exit(), past the
// destructor of its own TempDir; the directories that process made are
// removed when it exits. A forked child shares its parent's directories and
// must not remove them, hence the owner's pid.
struct MadeDir {
    std::string path;
    pid_t owner;
};
std::vector<MadeDir>& made_dirs() {
    static std::vector<MadeDir> dirs;
    return dirs;
}
void remove_made_dirs() {
    for (const MadeDir& d : made_dirs()) {
        std::error_code ec;
        // The error_code form reports a failed removal in ec; a filesystem_error leaving an exit
        // handler would end in std::terminate.
        if (d.owner == getpid()) std::filesystem::remove_all(d.path, ec);
    }
}

}  // namespace

TempDir::TempDir() {
    // mkdtemp overwrites the X's in place, so this must be a writable array and not a pointer to a
    // literal.
    char tmpl[] = "/tmp/talveno-test-XXXXXX";
    char* made = mkdtemp(tmpl);
    if (!made) std::abort();
    path_ = made;
    // The list is made before the handler is registered, so that it is
    // still there when the handler runs at exit.
    auto& dirs = made_dirs();
    // The static's initialiser runs once, so many TempDirs in a process still register a single
    // handler.
    static bool registered = (std::atexit(remove_made_dirs), true);
    (void)registered;
    dirs.push_back({path_, getpid()});
    // Must be read before the directory changes. Nested TempDirs unwind correctly when destroyed
    // in reverse order.
    previous_ = std::filesystem::current_path().string();
    std::filesystem::current_path(path_);
}

TempDir::~TempDir() {
    std::filesystem::current_path(previous_);
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
    auto& dirs = made_dirs();
    for (auto it = dirs.begin(); it != dirs.end(); ++it) {
        if (it->path == path_) {
            dirs.erase(it);
            break;
        }
    }
}

std::string run_scratch_path(const std::string& name) {
    const char* const RUN_VARIABLE = "TALVENO_TEST_RUN";
    // The first caller stores its pid in the environment, which child processes inherit. With pid
    // 4321, "log" becomes "log.4321" in parent and child alike.
    if (std::getenv(RUN_VARIABLE) == nullptr)
        setenv(RUN_VARIABLE, std::to_string(getpid()).c_str(), 1);
    return ::testing::TempDir() + name + "." + std::getenv(RUN_VARIABLE);
}

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

bool path_exists(const std::string& path) {
    return std::filesystem::exists(path);
}

long dead_process_id() {
    pid_t pid = fork();
    // _exit skips the exit handlers and the flushing of stdio buffers copied from the parent.
    if (pid == 0) _exit(0);
    // Until it is waited for, the ended child stays a zombie and its id still counts as in use.
    if (pid > 0) waitpid(pid, nullptr, 0);
    return static_cast<long>(pid);
}

std::string fixture(const std::string& name) {
    return read_file(std::string(TALVENO_FIXTURES) + "/" + name);
}

std::string crlf(const std::string& text) {
    std::string out;
    for (char c : text) {
        // Input should have bare "\n" ends: an existing "\r\n" would become "\r\r\n".
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

std::string entry_text(char mark, unsigned number, const char* amount, const char* total,
                       const char* balance, const std::string& comment) {
    char line[160];
    std::snprintf(line, sizeof line, "\"%c\"%u  %s  %s  %s  \"", mark, number, amount, total,
                  balance);
    // The comment is appended outside the fixed buffer, so its length is not cut here.
    return line + comment + "\" \r\n";
}

namespace {

// A figure of an entry line in whole dollars: "\"-\"1.0".
std::string dollars_text(char sign, unsigned long dollars) {
    char text[32];
    std::snprintf(text, sizeof text, "\"%c\"%lu.0", sign, dollars);
    return text;
}

std::string comment_field(const char* comment) {
    char field[20];
    // Pads or cuts to exactly 19 characters: "check" gets 14 spaces after it. The buffer's
    // twentieth byte holds the terminator.
    std::snprintf(field, sizeof field, "%-19.19s", comment);
    return field;
}

}  // namespace

std::string series_file_text(const char* prev, const char* next, bool active, unsigned rows,
                             unsigned first, unsigned long start, const char* row0_comment,
                             const char* check_comment, unsigned mark_every) {
    char head[128];
    std::snprintf(head, sizeof head, "2.00  %12s  %12s \r\n%4u   06/15/90   14:30:00\r\n", prev,
                  next, active ? rows : rows + 1);
    const std::string balance = dollars_text('+', start);
    std::string text = head;
    text +=
        entry_text(' ', first - 1, dollars_text('+', 0).c_str(), dollars_text('+', start).c_str(),
                   balance.c_str(), comment_field(row0_comment));
    for (unsigned i = 1; i <= rows; ++i) {
        // The zero test comes first because i % 0 is undefined. A mark_every of 2 over 5 rows
        // marks checks 2 and 4.
        char mark = mark_every != 0 && i % mark_every == 0 ? 'X' : ' ';
        text += entry_text(mark, first - 1 + i, dollars_text('-', 1).c_str(),
                           dollars_text('+', start - i).c_str(), balance.c_str(),
                           comment_field(check_comment));
    }
    if (active)
        text += entry_text(' ', first + rows, dollars_text('-', 0).c_str(),
                           dollars_text('+', start - rows).c_str(), balance.c_str(),
                           comment_field(" "));
    return text;
}

// The header count n is independent of lines, so the two can be made to disagree. With start 500
// and 3 lines, the numbers are 0, 101, 102 and the totals 500, 499, 498.
std::string version1_file_text(unsigned n, unsigned lines, unsigned long start) {
    char head[96];
    std::snprintf(head, sizeof head,
                  "1.00  checking.act  checking.act \r\n%4u   06/15/90   14:30:00\r\n", n);
    std::string text = head;
    for (unsigned i = 0; i < lines; ++i) {
        char line[160];
        std::snprintf(line, sizeof line,
                      "\" \"%u  \"-\"1.0  \"+\"%lu.0  \"+\"%lu.0  \"%-20.20s\" \r\n",
                      i ? 100 + i : 0, start - i, start, "twenty characters!!!");
        text += line;
    }
    return text;
}

void fresh_register(bool active) {
    clear_register();
    reset_register_for_load();
    // Set last, so the value holds whatever the two calls before it do to the flag.
    is_active_file = active ? 1 : 0;
}

std::vector<std::string> text_lines(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        // An unended last line is still kept, while a final "\n" adds no empty one: "a\n\nb\n"
        // gives "a", "" and "b". A "\r" stays on its line.
        if (end == std::string::npos) end = text.size();
        out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

std::string planted_record(const std::vector<std::vector<std::string>>& steps) {
    std::string body = "talveno intent 1\n";
    // Each step needs at least three strings; further ones are ignored.
    for (const auto& s : steps) body += s[0] + "\t" + s[1] + "\t" + s[2] + "\n";
    uint64_t h = 1469598103934665603ull;
    for (char c : body) {
        // Without the cast, a byte of 0x80 or more could sign-extend where char is signed and
        // change the upper bits of h too.
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ull;
    }
    char end[64];
    // The end line is added after hashing, so the checksum covers only the heading and the steps.
    // It is zero-padded to 16 hex digits.
    std::snprintf(end, sizeof end, "end\t%zu\t%016llx\n", steps.size(),
                  static_cast<unsigned long long>(h));
    return body + end;
}
