// Keystrokes on a full register: time per key in process (headless), and
// the bytes the real terminal backend writes for one key (through a pty).
#include <benchmark/benchmark.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/main_loop.h"
#include "console/console.h"
#include "console/headless.h"
#include "editing/amount_editor.h"
#include "files/save.h"
#include "register/register.h"
#include "screen/screen.h"
#include "support/saves.h"

namespace {

// An active file: the opening row, `transactions` checks of 1.25, and the
// new-entry row; every other check is marked.
void fill_register(int transactions) {
    clear_register();
    reset_register_for_load();
    is_active_file = 1;
    std::strcpy(reg.version, "2.00");
    std::strcpy(reg.prev_file, "checking.act");
    std::strcpy(reg.next_file, "checking.act");
    std::strcpy(reg.last_date, "06/15/90");
    std::strcpy(reg.last_time, "14:30:00");
    reg.entry_count = static_cast<uint16_t>(transactions);
    reg.slots[0].amount = make_money('+', 100000, 0);
    reg.slots[0].mark = 'O';
    for (int i = 1; i < transactions; ++i) {
        reg.slots[i].number = static_cast<uint16_t>(100 + i);
        reg.slots[i].amount = make_money('-', 1, 25);
        reg.slots[i].mark = i % 2 ? 'O' : ' ';
    }
    reg.slots[transactions].number = static_cast<uint16_t>(100 + transactions);
    reg.slots[transactions].amount = make_money('+', 0, 0);
    reg.slots[0].total = reg.slots[0].amount;
    reg.slots[0].balance = reg.slots[0].amount;
    recompute_totals_after(0);
    recompute_balances_after(0);
}

std::vector<std::string> temp_dirs;  // removed when the run ends

std::string make_temp_dir() {
    char tmpl[] = "/tmp/talveno-bench-XXXXXX";
    if (mkdtemp(tmpl) == nullptr) std::abort();
    temp_dirs.push_back(tmpl);
    return tmpl;
}

// A visit of a saved file: frame, rows and the highlighted new-entry row,
// as the program shows it.
struct Snapshot {
    Register r;
    int current, screen, top;
    uint16_t confirm;
};

Snapshot prepare_visit(int transactions) {
    std::string dir = make_temp_dir();
    std::filesystem::current_path(dir);
    console_start_headless();
    fill_register(transactions);
    save_account_file("checking.act", "checking.old", "checking.bad");
    std::strcpy(loop_view.file_name, "checking.act");
    start_file_visit();
    return {reg, loop_view.current_index, loop_view.screen_row, loop_view.top_index, confirm_entry};
}

void restore(const Snapshot& s) {
    reg = s.r;
    loop_view.current_index = s.current;
    loop_view.screen_row = s.screen;
    loop_view.top_index = s.top;
    confirm_entry = s.confirm;
    loop_view.editor = edit_row_amount;
    highlight_row(loop_view.current_index, loop_view.screen_row);
}

void push_text(const std::string& text) {
    for (char c : text) headless_push_keys({static_cast<unsigned char>(c), HEADLESS_KEY_PAUSE});
}

void push_quit() {
    push_text(
        "\x1b"
        "4y");
}  // Escape menu, Quit, yes

// Digits typed into the amount field of the new-entry row of a 499-row file.
void BM_DigitInAmountField(benchmark::State& state) {
    Snapshot snap = prepare_visit(498);
    const int digits = 1000;
    for (auto _ : state) {
        restore(snap);
        std::string keys(digits, '7');
        keys += '+';
        push_text(keys);
        benchmark::DoNotOptimize(edit_row_amount(loop_view.current_index));
    }
    state.SetItemsProcessed(state.iterations() * (digits + 1));
}
BENCHMARK(BM_DigitInAmountField);

// One digit and Enter on the new-entry row, through the main loop: store,
// refresh, move down with a scroll, header.
void BM_EntryWithEnter(benchmark::State& state) {
    Snapshot snap = prepare_visit(400);
    const int entries = 50;
    for (auto _ : state) {
        restore(snap);
        for (int i = 0; i < entries; ++i) push_text("5\r");
        push_quit();
        benchmark::DoNotOptimize(run_editing_loop());
    }
    state.SetItemsProcessed(state.iterations() * entries * 2);
}
BENCHMARK(BM_EntryWithEnter);

// The space bar on an unmarked row near the top of a 499-row file, then Down: the
// mark, about 490 later balances adjusted, the visible ones redrawn.
void BM_MarkNearTheTop(benchmark::State& state) {
    Snapshot snap = prepare_visit(498);
    for (auto _ : state) {
        restore(snap);
        reg = snap.r;
        loop_view.current_index = 4;  // unmarked, so the space asks nothing
        loop_view.top_index = 0;
        loop_view.screen_row = 4;
        highlight_row(loop_view.current_index, loop_view.screen_row);
        push_text(" ");
        headless_push_keys({0, SCAN_DOWN, HEADLESS_KEY_PAUSE});
        push_quit();
        benchmark::DoNotOptimize(run_editing_loop());
    }
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_MarkNearTheTop);

// ---- Bytes to the terminal, through a pty ----

// Reads whatever the program writes until it has been quiet for quiet_ms.
size_t drain(int fd, int quiet_ms) {
    size_t total = 0;
    char buf[4096];
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        int ready = poll(&p, 1, quiet_ms);
        if (ready <= 0) return total;
        ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) return total;
        total += static_cast<size_t>(n);
    }
}

struct PtyRun {
    int fd = -1;
    pid_t pid = -1;
};

PtyRun start_in_pty(int transactions) {
    std::string dir = make_temp_dir();
    std::filesystem::current_path(dir);
    fill_register(transactions);
    save_account_file("checking.act", "checking.old", "checking.bad");
    PtyRun run;
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    run.pid = forkpty(&run.fd, nullptr, nullptr, &size);
    if (run.pid == 0) {
        setenv("TERM", "xterm-256color", 1);
        setenv("LC_ALL", "C.UTF-8", 1);
        std::_Exit(program_main());
    }
    drain(run.fd, 300);  // the title box
    return run;
}

size_t bytes_for(PtyRun& run, const std::string& keys) {
    if (write(run.fd, keys.data(), keys.size()) < 0) return 0;
    return drain(run.fd, 150);
}

void stop(PtyRun& run) {
    if (run.pid > 0) {
        kill(run.pid, SIGTERM);
        int status;
        waitpid(run.pid, &status, 0);
    }
    if (run.fd >= 0) close(run.fd);
}

void BM_TerminalBytesPerKey(benchmark::State& state) {
    for (auto _ : state) {
        // A full screen: 40 transactions, the new-entry row on the last line.
        PtyRun full = start_in_pty(40);
        size_t first_screen = bytes_for(full, " ");
        size_t digit = bytes_for(full, "5");
        size_t enter_scroll = bytes_for(full, "\r");
        size_t up = bytes_for(full, "\x1b[A");
        size_t mark = bytes_for(full, " ");
        size_t down_after_mark = bytes_for(full, "\x1b[B");
        stop(full);

        // A short file: Enter on the new-entry row without a scroll.
        PtyRun short_file = start_in_pty(5);
        bytes_for(short_file, " ");
        bytes_for(short_file, "5");
        size_t enter_no_scroll = bytes_for(short_file, "\r");
        stop(short_file);

        state.counters["first_screen"] = static_cast<double>(first_screen);
        state.counters["digit"] = static_cast<double>(digit);
        state.counters["enter_scroll"] = static_cast<double>(enter_scroll);
        state.counters["enter_no_scroll"] = static_cast<double>(enter_no_scroll);
        state.counters["up"] = static_cast<double>(up);
        state.counters["space_mark"] = static_cast<double>(mark);
        state.counters["down_after_mark"] = static_cast<double>(down_after_mark);
    }
}
BENCHMARK(BM_TerminalBytesPerKey)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::current_path("/");
    for (const std::string& dir : temp_dirs) {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    return 0;
}
