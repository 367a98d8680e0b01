/*
 * Tests drive the program through tmux and learn its state in two ways: from the captured screen
 * and cursor, and from what the kernel reports about the process under /proc. The screen checks
 * poll through eventually until the expected cells or cursor position appear. The key helpers take
 * a mark of the bytes read before sending, then wait until the program has read more and is
 * blocked for input again, which works even if the screen does not change. The menu helpers at the
 * end combine these waits into whole dialogues.
 */
#include "pane.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

// The condition is tried before the clock is looked at, so it runs at least once, even with a
// limit of 0, and once more after each sleep. A slow condition can overrun the limit, as it is not
// interrupted.
bool eventually(const std::function<bool()>& done, int timeout_ms) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

std::vector<std::string> pane(TmuxSession& s) {
    std::vector<std::string> rows;
    std::istringstream in(tmux_capture(s));
    for (std::string line; std::getline(in, line);) {
        std::string row;
        for (char byte : line) {
            unsigned char c = static_cast<unsigned char>(byte);
            // In UTF-8 every byte of a non-ASCII character has the high bit set, and continuation
            // bytes look like 10xxxxxx. A horizontal line, E2 94 80, gives '#' for E2 and nothing
            // for the other two, so columns still count cells.
            if (c < 0x80) {
                row += static_cast<char>(c);
            } else if ((c & 0xC0) != 0x80) {
                row += '#';
            }
        }
        // The capture may leave out trailing blanks; padding rows to 80 cells and the screen to 25
        // rows keeps the indexing in at() within bounds.
        row.resize(80, ' ');
        rows.push_back(row);
    }
    rows.resize(25, std::string(80, ' '));
    return rows;
}

// Each call captures the screen anew. The row must be 1 to 25; a width running past column 80
// gives a shorter text, which then never equals a longer one.
std::string at(TmuxSession& s, int row, int col, int width) {
    return pane(s)[static_cast<size_t>(row - 1)].substr(static_cast<size_t>(col - 1),
                                                        static_cast<size_t>(width));
}

::testing::AssertionResult shows(TmuxSession& s, int row, int col, const std::string& text) {
    // The width is counted in bytes, so text must be ASCII, with '#' for box drawing.
    int width = static_cast<int>(text.size());
    if (eventually([&] { return at(s, row, col, width) == text; }))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "row " << row << " col " << col << " reads \""
                                         << at(s, row, col, width) << "\", not \"" << text << "\"\n"
                                         << tmux_capture(s);
}

::testing::AssertionResult cursor_at(TmuxSession& s, int row, int col) {
    // tmux counts from 0 and ends its answer with a newline: row 11, column 32 is awaited as "10
    // 31\n".
    std::string want = std::to_string(row - 1) + " " + std::to_string(col - 1) + "\n";
    std::string got;
    if (eventually([&] {
            got = tmux_display(s, "#{cursor_y} #{cursor_x}");
            return got == want;
        }))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "cursor (row col from 0) at " << got << "not at " << want << tmux_capture(s);
}

namespace {

// A file that cannot be opened gives an empty string, which blocked_waiting and bytes_read rely
// on.
std::string proc_file(int pid, const char* name) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/" + name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// True while the program is blocked in poll() without a time limit: the
// terminal backend's wait for the next key and nothing else. Where the
// system call cannot be read (ptrace restricted to ancestors), the kernel's
// wait channel tells a poll, whatever its time limit.
bool blocked_waiting(int pid) {
    std::string call = proc_file(pid, "syscall");
    if (call.empty()) return proc_file(pid, "wchan").find("poll") != std::string::npos;
    std::istringstream in(call);
    long number = -1;
    std::string fds, nfds, limit;
    if (!(in >> number >> fds >> nfds >> limit)) return false;  // "running"
#ifdef SYS_poll
    // The third argument of poll is an int, so -1 can show up with or without the upper half of
    // the register filled. For ppoll it is a pointer, and null means no limit.
    if (number == SYS_poll) return limit == "0xffffffffffffffff" || limit == "0xffffffff";
#endif
    return number == SYS_ppoll && limit == "0x0";
}

// True when neither the keys for the program nor its output for tmux wait
// in the pane's terminal.
bool terminal_queues_empty(TmuxSession& s) {
    std::string tty = tmux_display(s, "#{pane_tty}");
    if (!tty.empty() && tty.back() == '\n') tty.pop_back();
    // O_NOCTTY keeps the pane's terminal from becoming the controlling terminal of the test
    // process.
    int fd = open(tty.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return false;
    int in = -1, out = -1;
    bool empty =
        ioctl(fd, TIOCINQ, &in) == 0 && ioctl(fd, TIOCOUTQ, &out) == 0 && in == 0 && out == 0;
    close(fd);
    return empty;
}

// Bytes the process has read so far (keys, mostly); -1 when it is gone.
long bytes_read(int pid) {
    std::istringstream in(proc_file(pid, "io"));
    std::string name;
    long value = -1;
    while (in >> name >> value)
        if (name == "rchar:") return value;
    return -1;
}

// Where the program stood before a key was sent.
struct ReadMark {
    int pid;
    long reads;
};

// Take the mark before sending: a key read earlier than the mark would never show as an increase.
ReadMark read_mark(TmuxSession& s) {
    int pid = tmux_program_pid(s);
    return {pid, bytes_read(pid)};
}

// Waits until the program has read more than before and waits for the
// next key, or has ended.
::testing::AssertionResult waits_after(TmuxSession& s, const ReadMark& before) {
    long reads = -1;
    if (eventually([&] {
            // An ended program has no readable count, so the status file is checked first.
            // Otherwise all three conditions are needed: the increase shows that the key arrived,
            // the blocked poll that its handling is over, and the empty queues that no input or
            // output is still on its way.
            if (std::filesystem::exists(s.dir + "/status")) return true;
            reads = bytes_read(before.pid);
            return reads > before.reads && blocked_waiting(before.pid) && terminal_queues_empty(s);
        }))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "the program (pid " << before.pid << ") read " << reads << " bytes, " << before.reads
           << " before, and does not wait for a key\n"
           << tmux_capture(s);
}

}  // namespace

::testing::AssertionResult press(TmuxSession& s, const std::string& key) {
    ReadMark before = read_mark(s);
    tmux_send_keys(s, {key});
    return waits_after(s, before) << "after " << key;
}

::testing::AssertionResult press_bytes(TmuxSession& s, const std::string& hex) {
    ReadMark before = read_mark(s);
    tmux_send_hex(s, hex);
    return waits_after(s, before) << "after " << hex;
}

void type(TmuxSession& s, const std::string& text) {
    for (char c : text) {
        ReadMark before = read_mark(s);
        tmux_send_text(s, std::string(1, c));
        ASSERT_TRUE(waits_after(s, before)) << "after '" << c << "' of \"" << text << "\"";
    }
}

void answer(TmuxSession& s, const std::string& question, const std::string& key) {
    // Waiting for the question first keeps the key from being sent too early and dropped.
    ASSERT_TRUE(tmux_wait_for(s, question)) << tmux_capture(s);
    tmux_send_keys(s, {key});
    ASSERT_TRUE(tmux_wait_gone(s, question)) << tmux_capture(s);
}

void open_menu(TmuxSession& s) {
    tmux_send_keys(s, {"Escape"});
    ASSERT_TRUE(tmux_wait_for(s, "(4) Quit  (?) Help  (0) Cancel")) << tmux_capture(s);
}

void quit_through_menu(TmuxSession& s, const std::string& save_answer,
                       const std::string& save_question) {
    open_menu(s);
    tmux_send_keys(s, {"4"});
    answer(s, "Are You Sure (y/n)?", "y");
    answer(s, save_question, save_answer);
    // Starting at -1 keeps an unset status from passing as success.
    int status = -1;
    ASSERT_TRUE(tmux_wait_exit(s, status)) << tmux_capture(s);
    EXPECT_EQ(status, 0);
}
