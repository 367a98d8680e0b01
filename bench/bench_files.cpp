// Loading and saving account files, against the floors of bench/floor.h: a
// crash-safe save of one file with a backup of the same bytes, and of the
// same 1000 files as a 999-file series update made durable together, each
// paired run by run; and the processor's time per file of the series update
// against the floor of a read-recompute-format of the same files. Run it
// from a directory on the disk that matters (the processor's figure from a
// tmpfs): the files are made in a temporary directory there.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "bench_series.h"
#include "console/console.h"
#include "files/account_file.h"
#include "files/save.h"
#include "floor.h"
#include "register/register.h"
#include "support/saves.h"

namespace {

std::string full_file_text;
std::vector<std::string> series_texts;
std::vector<std::string> floor_names;
std::vector<std::string> program_names;

void BM_LoadFullFile(benchmark::State& state) {
    is_active_file = 0;
    for (auto _ : state) {
        load_account_file("full.001");
        benchmark::DoNotOptimize(reg.slots[499].balance);
    }
}

// The load stays outside the loop, so only turning the register into text is timed.
void BM_FormatFullFile(benchmark::State& state) {
    is_active_file = 0;
    load_account_file("full.001");
    for (auto _ : state) benchmark::DoNotOptimize(format_account_text());
}

void BM_SaveFullFile(benchmark::State& state) {
    is_active_file = 0;
    load_account_file("full.001");
    for (auto _ : state) save_account_file("full.001", "full.old", "full.bad");
}

// main creates floor.one beforehand, so even the first save takes the backup-link step.
void BM_FloorOneFile(benchmark::State& state) {
    for (auto _ : state) crash_safe_save("floor.one", "floor.old", full_file_text);
}

void program_series() {
    is_active_file = 0;
    load_account_file("checking.001");
    save_and_update_series("checking.001", "checking.old", "checking.bad");
}

void BM_SeriesUpdate(benchmark::State& state) {
    for (auto _ : state) program_series();
}

void floor_series() {
    batched_crash_safe_save(floor_names, series_texts, floor_names.front(), "floor.old");
}

void BM_FloorSeries(benchmark::State& state) {
    for (auto _ : state) floor_series();
}

// clang-format off
BENCHMARK(BM_LoadFullFile)->Repetitions(9)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FormatFullFile)->Repetitions(9)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);
// The iteration count is fixed and equal to the floor's, so both medians come from nine
// repetitions of 20 saves.
BENCHMARK(BM_SaveFullFile)->Repetitions(9)->Iterations(20)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FloorOneFile)->Repetitions(9)->Iterations(20)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SeriesUpdate)->Repetitions(5)->Iterations(1)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloorSeries)->Repetitions(5)->Iterations(1)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
// clang-format on

void paired_ratio(const char* what, int pairs, const std::function<void()>& save,
                  const std::function<void()>& floor) {
    PairedRuns r = paired_runs(pairs, save, floor);
    std::printf("paired %-15s %2d pairs: save median %9.3f ms, floor median %9.3f ms, ", what,
                pairs, median(r.saves), median(r.floors));
    print_ratios(r.ratios);
    std::printf("\n");
}

// The processor's time of the series update and of its floor, per file,
// paired as the disk's times are.
void paired_cpu(int pairs) {
    std::vector<double> saves;
    std::vector<double> floors;
    std::vector<double> ratios;
    const double files = static_cast<double>(series_texts.size());
    for (int i = 0; i < pairs; ++i) {
        double a = 0;
        double b = 0;
        for (int turn = 0; turn < 2; ++turn) {
            bool save_turn = (turn == 0) == (i % 2 == 0);
            double start = cpu_time_us();
            if (save_turn) {
                program_series();
                a = (cpu_time_us() - start) / files;
            } else {
                cpu_floor_series(program_names);
                b = (cpu_time_us() - start) / files;
            }
        }
        saves.push_back(a);
        floors.push_back(b);
        ratios.push_back(a / b);
    }
    std::printf("cpu per file    %2d pairs: save median %7.1f us, floor median %7.1f us, ", pairs,
                median(saves), median(floors));
    print_ratios(ratios);
    std::printf("\n");
}

// Keeps the medians so that the ratios can be printed at the end.
class MedianReporter : public benchmark::ConsoleReporter {
  public:
    // Keyed by the bare function name, without the suffixes for repetitions and iterations, so
    // main can look up "BM_SaveFullFile". Each value is in its benchmark's own unit.
    std::map<std::string, double> medians;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.aggregate_name == "median")
                medians[run.run_name.function_name] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    // The disk is shared and its speed drifts: interleave the runs so that
    // a slow spell does not fall on one benchmark only.
    std::vector<char*> args(argv, argv + argc);
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    console_start_headless();

    std::filesystem::path dir = enter_work_directory();
    if (dir.empty()) return 1;

    fill_register(1, false);
    full_file_text = format_account_text();
    write_plain("full.001", full_file_text);

    for (int j = 1; j <= SERIES_CLOSED_FILES + 1; ++j) {
        fill_register(j, j > SERIES_CLOSED_FILES);
        write_plain(series_name(j), format_account_text());
    }
    // One walk first, so that the series is what the walk writes and the
    // floor writes the same bytes.
    is_active_file = 0;
    load_account_file("checking.001");
    save_and_update_series("checking.001", "checking.old", "checking.bad");
    for (int j = 1; j <= SERIES_CLOSED_FILES + 1; ++j) {
        program_names.push_back(series_name(j));
        series_texts.push_back(read_all(series_name(j)));
        floor_names.push_back("floor." + std::to_string(j));
    }
    // The floor saves files that are there, as the walk does, and links each to its backup.
    write_plain("floor.one", full_file_text);
    for (size_t i = 0; i < series_texts.size(); ++i) write_plain(floor_names[i], series_texts[i]);
    std::printf("series: %d closed files and checking.act, %zu bytes each\n", SERIES_CLOSED_FILES,
                series_texts[0].size());

    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    auto ratio = [&](const char* a, const char* b) {
        if (reporter.medians.count(a) && reporter.medians.count(b) && reporter.medians[b] > 0)
            std::printf("%-18s median %10.3f   floor %10.3f   ratio %.2f\n", a, reporter.medians[a],
                        reporter.medians[b], reporter.medians[a] / reporter.medians[b]);
    };
    std::printf("\nmedians (unit as above):\n");
    if (reporter.medians.count("BM_LoadFullFile"))
        std::printf("%-18s median %10.3f\n", "BM_LoadFullFile",
                    reporter.medians["BM_LoadFullFile"]);
    ratio("BM_SaveFullFile", "BM_FloorOneFile");
    ratio("BM_SeriesUpdate", "BM_FloorSeries");

    std::printf("\n");
    is_active_file = 0;
    load_account_file("full.001");
    paired_ratio(
        "single save", 25,
        [] {
            for (int i = 0; i < 20; ++i) save_account_file("full.001", "full.old", "full.bad");
        },
        [] {
            for (int i = 0; i < 20; ++i) crash_safe_save("floor.one", "floor.old", full_file_text);
        });
    paired_ratio("999-file series", 31, program_series, floor_series);
    // The floor rewrites the program's own files, which then read as before.
    paired_cpu(15);

    std::filesystem::current_path(dir.parent_path());
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    benchmark::Shutdown();
    return 0;
}
