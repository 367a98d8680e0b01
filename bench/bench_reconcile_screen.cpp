// The reconcile screen on a 1000-file series and a 500-item statement: the
// time from reading the files to the whole screen drawn, and the time and
// the cells changed for one key.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "console/console.h"
#include "console/headless.h"
#include "files/account_file.h"
#include "floor.h"
#include "reconcile/statement.h"
#include "reconcile_screen/reconcile_screen.h"
#include "register/money.h"
#include "register/register.h"
#include "series/account_series.h"

namespace {

constexpr int CLOSED_FILES = 999;
constexpr int STATEMENT_ITEMS = 500;

std::string series_name(int j) {
    if (j > CLOSED_FILES) return "checking.act";
    char name[24];
    std::snprintf(name, sizeof name, "checking.%3.3d", j);
    return name;
}

// File j of the series: 500 slots of checks and an occasional deposit,
// dated in their comments as Alt-D dates them; every third row marked.
void write_file(int j) {
    bool active = j > CLOSED_FILES;
    clear_register();
    reset_register_for_load();
    is_active_file = active ? 1 : 0;
    std::strcpy(reg.version, "2.00");
    std::snprintf(reg.prev_file, sizeof reg.prev_file, "%s",
                  j == 1 ? "checking.act" : series_name(j - 1).c_str());
    std::snprintf(reg.next_file, sizeof reg.next_file, "%s",
                  active ? "checking.act" : series_name(j + 1).c_str());
    std::strcpy(reg.last_date, "06/30/90");
    std::strcpy(reg.last_time, "09:05:07");
    reg.entry_count = active ? 499 : 500;
    Entry* s = reg.slots;
    s[0] = Entry{100, 'O', {'+', 0, 0}, {'+', 1000000, 0}, {'+', 1000000, 0}, "Carry-over."};
    for (int i = 1; i < 500; ++i) {
        bool deposit = i % 10 == 0;
        s[i].number = deposit ? 0 : static_cast<uint16_t>(100 + i);
        // The active file is this month's: nothing marked yet.
        s[i].mark = !active && i % 3 == 0 ? 'O' : ' ';
        s[i].amount = make_money(deposit ? '+' : '-', static_cast<uint32_t>(i % 97 + 1),
                                 static_cast<uint16_t>(i % 100));
        std::snprintf(s[i].comment, sizeof s[i].comment, "06/%02d entry %d", i % 28 + 1, i);
    }
    recompute_totals_after(0);
    recompute_balances_after(0);
    write_plain(series_name(j), format_account_text());
}

// 500 items: most of the active file's checks and deposits, some of them
// with another amount, and items the register does not have.
void write_statement() {
    std::string text = "Date,Amount,Check,Description\n";
    char line[128];
    for (int i = 1; i <= STATEMENT_ITEMS; ++i) {
        int row = i < 499 ? i : 1;
        bool deposit = row % 10 == 0;
        unsigned dollars = static_cast<unsigned>(row % 97 + 1);
        unsigned cents = static_cast<unsigned>(row % 100);
        if (i % 50 == 0) dollars += 3;  // the amount differs, or no row has it
        if (i >= 499)
            std::snprintf(line, sizeof line, "06/29/1990,-1.11,,FEE %d\n", i);
        else if (deposit)
            std::snprintf(line, sizeof line, "06/%02d/1990,%u.%02u,,DEPOSIT\n", row % 28 + 1,
                          dollars, cents);
        else
            std::snprintf(line, sizeof line, "06/%02d/1990,-%u.%02u,%d,CHECK %d\n", row % 28 + 1,
                          dollars, cents, 100 + row, 100 + row);
        text += line;
    }
    write_plain("statement.csv", text);
}

Statement statement;
AccountSeries series;

// From the files on disk to the whole screen drawn, as the command starts.
void BM_ScreenShown(benchmark::State& state) {
    for (auto _ : state) {
        std::string error;
        if (read_statement("statement.csv", CsvOptions{false, {}}, statement, error) != 0 ||
            read_account_series(".", series, error) != 0) {
            state.SkipWithError(error.c_str());
            return;
        }
        reconcile_screen_start(series, statement);
    }
}
BENCHMARK(BM_ScreenShown)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();

unsigned char before[SCREEN_ROWS][SCREEN_COLS];

void snapshot() {
    for (int r = 1; r <= SCREEN_ROWS; ++r)
        for (int c = 1; c <= SCREEN_COLS; ++c) before[r - 1][c - 1] = cell_char(r, c);
}

int changed_cells() {
    int n = 0;
    for (int r = 1; r <= SCREEN_ROWS; ++r)
        for (int c = 1; c <= SCREEN_COLS; ++c) n += before[r - 1][c - 1] != cell_char(r, c);
    return n;
}

// One key, over and over, on the screen of the series; the counter is the
// cells it changed (the terminal backend sends those and nothing else).
void key_benchmark(benchmark::State& state, int first, int scan) {
    reconcile_screen_start(series, statement);
    long cells = 0;
    long keys = 0;
    for (auto _ : state) {
        snapshot();
        if (first == 0) headless_push_keys({scan});
        reconcile_screen_key(first);
        state.PauseTiming();
        cells += changed_cells();
        ++keys;
        state.ResumeTiming();
    }
    state.counters["cells_changed_per_key"] =
        static_cast<double>(cells) / static_cast<double>(keys);
}

void BM_KeySpace(benchmark::State& state) {
    key_benchmark(state, ' ', 0);
}
void BM_KeyDown(benchmark::State& state) {
    key_benchmark(state, 0, SCAN_DOWN);
}
void BM_KeyPgDn(benchmark::State& state) {
    key_benchmark(state, 0, SCAN_PGDN);
}
BENCHMARK(BM_KeySpace)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KeyDown)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KeyPgDn)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    console_start_headless();
    std::filesystem::path dir = enter_work_directory();
    if (dir.empty()) return 1;
    for (int j = 1; j <= CLOSED_FILES + 1; ++j) write_file(j);
    write_statement();
    std::string error;
    if (read_statement("statement.csv", CsvOptions{false, {}}, statement, error) != 0 ||
        read_account_series(".", series, error) != 0) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    std::printf("series: %zu files; statement: %zu items\n", series.files.size(),
                statement.items.size());
    benchmark::RunSpecifiedBenchmarks();
    std::filesystem::current_path(dir.parent_path());
    std::filesystem::remove_all(dir);
    return 0;
}
