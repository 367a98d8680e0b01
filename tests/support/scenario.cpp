/*
 * Plays a scripted session in a forked child and gathers what it leaves. run_scenario writes the
 * account files, forks, waits, then reads the dump through parse_dump before deleting the
 * directory, so a ScenarioResult holds copies that outlive it. Around it, keys_from turns text
 * into key codes, account_file_text and file_with_header make file bytes, and the ScenarioResult
 * accessors cut rows and cells out of the stored screen. open_as is apart: it loads a file in the
 * calling process.
 */
#include "support/scenario.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/main_loop.h"
#include "app/open_account_file.h"
#include "console/clock.h"
#include "console/console.h"
#include "console/headless.h"
#include "register/register.h"
#include "support/test_support.h"

namespace {

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void spill(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 0;
}

// The dump: 25 rows of 80 bytes joined by '\n', a blank line, then 25
// lines of 160 hex digits.
bool parse_dump(const std::string& dump, ScenarioResult& out) {
    // With 25 rows of 80 this is 2024 bytes; the last row's line end and the blank line put the
    // attributes at offset 2026, and the shortest dump accepted is 6051 bytes.
    const size_t screen_size = SCREEN_ROWS * SCREEN_COLS + (SCREEN_ROWS - 1);
    if (dump.size() < screen_size + 2 + SCREEN_ROWS * (2 * SCREEN_COLS + 1)) return false;
    out.screen = dump.substr(0, screen_size);
    size_t at = screen_size + 2;
    for (int r = 0; r < SCREEN_ROWS; ++r) {
        std::string line;
        for (int c = 0; c < SCREEN_COLS; ++c, at += 2)
            line += static_cast<char>(hex_value(dump[at]) << 4 | hex_value(dump[at + 1]));
        ++at;  // line end
        out.attrs.push_back(line);
    }
    return true;
}

// Must not return: the child would go on into the parent's half of run_scenario as a second copy
// of the test. The dump and error paths are absolute, so they still hold after the chdir.
[[noreturn]] void run_child(const Scenario& s, const std::string& dir, const std::string& dump,
                            const std::string& errors) {
    if (chdir(dir.c_str()) != 0) _exit(125);
    std::FILE* err = std::freopen(errors.c_str(), "w", stderr);
    if (err == nullptr) _exit(125);
    alarm(static_cast<unsigned>(s.timeout_seconds));
    console_start_headless();
    headless_reset();
    headless_dump_on_exit(dump);
    headless_push_keys(s.keys.empty() && !s.script.empty() ? keys_from(s.script) : s.keys);
    if (!s.date.empty()) clock_fix(s.date.c_str(), s.time.c_str());
    if (s.program != nullptr) {
        s.program();
        _exit(96);  // it returned instead of ending the process
    }
    run_program();
}

}  // namespace

ScenarioResult run_scenario(const Scenario& s) {
    ScenarioResult result;
    result.script = s.script;
    char tmpl[] = "/tmp/talveno-scenario-XXXXXX";
    char* made = mkdtemp(tmpl);
    if (made == nullptr) return result;
    std::string base = made;
    std::string dir = base + "/account";
    // The dump and the error text lie beside the account directory, not in it, so they stay out of
    // result.files.
    std::string dump = base + "/screen.dump";
    std::string errors = base + "/stderr.txt";
    std::filesystem::create_directory(dir);
    for (const auto& [name, bytes] : s.files) spill(dir + "/" + name, bytes);

    std::fflush(stdout);
    std::fflush(stderr);
    pid_t pid = fork();
    if (pid == 0) run_child(s, dir, dump, errors);
    int status = 0;
    if (pid > 0) waitpid(pid, &status, 0);

    // status is still 0 when fork failed, which would read as a normal exit, hence the test of
    // pid. A signal leaves exit_status at -1, while an exit without a full dump keeps its status
    // but leaves exited false.
    if (pid > 0 && WIFEXITED(status)) {
        result.exit_status = WEXITSTATUS(status);
        result.exited = parse_dump(slurp(dump), result);
    }
    result.error_output = slurp(errors);
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (entry.is_regular_file())
            result.files[entry.path().filename().string()] = slurp(entry.path().string());
    }
    std::error_code ec;
    std::filesystem::remove_all(base, ec);
    return result;
}

void expect_screen(const ScenarioResult& r, const std::string& name) {
    std::string path = std::string(TALVENO_SCREENS_DIR) + "/" + name + ".txt";
    std::string text = "keys: " + r.script + "\n" + r.ascii_screen() + "\n";
    if (std::getenv("TALVENO_WRITE_SCREENS") != nullptr) {
        std::ofstream(path, std::ios::binary) << text;
        return;
    }
    // A missing expected file reads as empty and fails the comparison, since text has at least its
    // keys line.
    std::ifstream in(path, std::ios::binary);
    std::stringstream expected;
    expected << in.rdbuf();
    EXPECT_EQ(text, expected.str()) << path;
}

std::string ScenarioResult::row(int r) const {
    if (r < 1 || r > SCREEN_ROWS || screen.empty()) return std::string(SCREEN_COLS, ' ');
    return screen.substr(static_cast<size_t>(r - 1) * (SCREEN_COLS + 1), SCREEN_COLS);
}

std::string ScenarioResult::ascii_row(int r) const {
    return ascii_of(row(r));
}

std::string ScenarioResult::ascii_screen() const {
    return ascii_of(screen);
}

std::string ScenarioResult::cells(int r, int from, int to) const {
    // cells(1, 3, 5) takes 3 characters from offset 2. A range running past column 80 is cut
    // short; from must be at least 1, or the offset wraps and substr throws.
    return ascii_row(r).substr(static_cast<size_t>(from - 1), static_cast<size_t>(to - from + 1));
}

unsigned ScenarioResult::attr(int r, int c) const {
    // 0x100 equals no attribute byte, so highlighted is false for a cell that is not there.
    if (r < 1 || r > SCREEN_ROWS || c < 1 || c > SCREEN_COLS || attrs.empty()) return 0x100;
    return static_cast<unsigned char>(
        attrs[static_cast<size_t>(r - 1)][static_cast<size_t>(c - 1)]);
}

std::string ascii_of(const std::string& cp437) {
    std::string out = cp437;
    for (char& ch : out) {
        unsigned char c = static_cast<unsigned char>(ch);
        // The line bytes 0xCD, 0xC4 and 0xBA fall inside the range tested last, so they must be
        // picked out first. One byte replaces one byte, which keeps row offsets valid.
        if (c == 0xCD) {
            ch = '=';
        } else if (c == 0xC4) {
            ch = '-';
        } else if (c == 0xBA || c == 0xB3) {
            ch = '|';
        } else if (c >= 0xB4 && c <= 0xDA) {
            ch = '+';
        }
    }
    return out;
}

std::vector<int> keys_from(const std::string& script) {
    struct Named {
        const char* name;
        int first;
        int second;  // -1: a plain key
    };
    static const Named NAMES[] = {
        {"ENTER", CODE_ENTER, -1},  {"ESC", CODE_ESCAPE, -1},
        {"BS", CODE_BACKSPACE, -1}, {"CTRLBS", CODE_CTRL_BACKSPACE, -1},
        {"LF", CODE_LINE_FEED, -1}, {"SPACE", ' ', -1},
        {"UP", 0, SCAN_UP},         {"DOWN", 0, SCAN_DOWN},
        {"LEFT", 0, SCAN_LEFT},     {"RIGHT", 0, SCAN_RIGHT},
        {"HOME", 0, SCAN_HOME},     {"END", 0, SCAN_END},
        {"PGUP", 0, SCAN_PGUP},     {"PGDN", 0, SCAN_PGDN},
        {"INS", 0, SCAN_INS},       {"DEL", 0, SCAN_DEL},
        {"F9", 0, SCAN_F9},         {"F10", 0, SCAN_F10},
        {"ALTD", 0, SCAN_ALT_D},
    };
    std::vector<int> keys;
    for (size_t i = 0; i < script.size(); ++i) {
        if (script[i] == '{') {
            size_t close = script.find('}', i);
            // A brace that is never closed is typed as an ordinary character.
            if (close != std::string::npos) {
                std::string name = script.substr(i + 1, close - i - 1);
                bool found = false;
                for (const Named& n : NAMES) {
                    if (name == n.name) {
                        // An extended key's two codes go in together with one pause after them:
                        // 5{UP} gives '5', pause, 0, SCAN_UP, pause.
                        keys.push_back(n.first);
                        if (n.second >= 0) keys.push_back(n.second);
                        found = true;
                    }
                }
                if (!found) std::abort();  // a typo in a test's script
                keys.push_back(HEADLESS_KEY_PAUSE);
                i = close;
                continue;
            }
        }
        keys.push_back(static_cast<unsigned char>(script[i]));
        keys.push_back(HEADLESS_KEY_PAUSE);
    }
    return keys;
}

std::string account_file_text(const std::vector<FileRow>& rows, bool active,
                              const std::string& prev_file, const std::string& next_file,
                              const std::string& date, const std::string& time) {
    char line[160];
    std::string out;
    std::snprintf(line, sizeof line, "%4s  %12s  %12s \r\n", "2.00", prev_file.c_str(),
                  next_file.c_str());
    out += line;
    // Three rows in an active file give a count of 2; rows must hold at least the new-entry row.
    size_t count = active ? rows.size() - 1 : rows.size();
    std::snprintf(line, sizeof line, "%4zu   %8s   %8s\r\n", count, date.c_str(), time.c_str());
    out += line;

    bool first_file = prev_file == "checking.act";
    Money total{}, balance{};
    for (size_t i = 0; i < rows.size(); ++i) {
        const FileRow& r = rows[i];
        Money amount =
            make_money(r.sign, static_cast<uint32_t>(r.dollars), static_cast<uint16_t>(r.cents));
        // Say row 0 is +100.00 unmarked and row 1 is +25.50 marked X. In the first file the
        // balance goes from 0.00 to 25.50, in a later one from 100.00 to 125.50; the total reaches
        // 125.50 in both. Row 0's amount is zeroed only after the figures are taken from it.
        if (i == 0) {
            total = amount;
            balance = first_file ? (r.mark != ' ' ? amount : make_money('+', 0, 0)) : amount;
            if (!first_file) amount = make_money('+', 0, 0);
        } else {
            total = add_money(total, amount);
            if (r.mark != ' ') balance = add_money(balance, amount);
        }
        auto money = [](const Money& m) {
            char buf[40];
            // The cents are written as a plain number without a leading zero, so 12.05 comes out
            // as 12.5 and 12.50 as 12.50.
            std::snprintf(buf, sizeof buf, "\"%c\"%lu.%hu  ", m.sign,
                          static_cast<unsigned long>(m.dollars),
                          static_cast<unsigned short>(m.cents));
            return std::string(buf);
        };
        std::snprintf(line, sizeof line, "\"%c\"%u  ", r.mark, r.number);
        out += line;
        out += money(amount) + money(total) + money(balance);
        std::snprintf(line, sizeof line, "\"%-19.19s\" \r\n", r.comment.c_str());
        out += line;
    }
    return out;
}

void open_as(const char* name) {
    fresh_register(std::strcmp(name, "checking.act") == 0);
    open_account_file(name);
}

ScenarioResult run_files_and_keys(const std::map<std::string, std::string>& files,
                                  const std::string& keys) {
    // script stays empty, so expect_screen on such a result writes a bare keys line.
    Scenario s;
    s.files = files;
    s.keys = keys_from(keys);
    s.date = "06/16/90";
    s.time = "09:05:07";
    return run_scenario(s);
}

// count goes into the header as given and is not checked against rows, so a test can make the two
// disagree.
std::string file_with_header(const char* prev, const char* next, unsigned count,
                             const std::string& rows, const char* date, const char* time) {
    char head[96];
    std::snprintf(head, sizeof head, "2.00  %12s  %12s \r\n%4u   %s   %s\r\n", prev, next, count,
                  date, time);
    return head + rows;
}
