// Converting the largest version-1 account the program takes (9,999 entries,
// the most its count holds, into 21 files), against the floor of a
// crash-safe change of the same files made durable together, the version-1
// file becoming the backup (bench/floor.h), also paired run by run. Run it
// from a directory on the disk that matters: the files are made in a
// temporary directory there.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "console/console.h"
#include "files/convert_v1.h"
#include "floor.h"
#include "register/register.h"

namespace {

constexpr unsigned long ENTRIES = 9999;

std::string v1_header;
std::string v1_entries;
std::vector<std::string> series_names;
std::vector<std::string> series_texts;

// Entries 0..n of a version-1 file: checks with an occasional deposit,
// some marked, 20-character comments.
std::string make_v1_entries(unsigned long n) {
    std::string out;
    out.reserve((n + 1) * 80);
    char line[160];
    unsigned long dollars = 1000000;
    for (unsigned long k = 0; k <= n; ++k) {
        bool deposit = k % 10 == 0;
        unsigned long amount = k % 97;
        dollars = deposit ? dollars + amount : dollars - amount;
        std::snprintf(line, sizeof line,
                      "\"%c\"%lu  \"%c\"%lu.%lu  \"+\"%lu.%lu  \"+\"%lu.%lu  \"entry %-14lu\" \r\n",
                      k % 3 == 0 ? 'X' : ' ', deposit ? 0 : 100 + k % 60000, deposit ? '+' : '-',
                      amount, k % 100, dollars, k % 100, dollars / 2, k % 100, k);
        out += line;
    }
    return out;
}

// Every run starts as the program finds it: only the version-1 file.
void fresh_directory() {
    for (const auto& e : std::filesystem::directory_iterator("."))
        std::filesystem::remove_all(e.path());
    write_plain("checking.act", v1_header + v1_entries);
    clear_register();
    reset_register_for_load();
    is_active_file = 1;
}

void BM_Convert(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        fresh_directory();
        state.ResumeTiming();
        convert_version1_entries(v1_entries, "checking.act", ENTRIES);
    }
}

// The series saved crash-safe, the version-1 file becoming the backup.
void floor_convert() {
    batched_crash_safe_save(series_names, series_texts, "checking.act", "act_prev.old");
}

void BM_FloorConvert(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        for (const auto& e : std::filesystem::directory_iterator("."))
            std::filesystem::remove_all(e.path());
        write_plain("checking.act", v1_header + v1_entries);
        state.ResumeTiming();
        floor_convert();
    }
}

BENCHMARK(BM_Convert)
    ->Repetitions(9)
    ->Iterations(1)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloorConvert)
    ->Repetitions(9)
    ->Iterations(1)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

void paired_ratio(int pairs) {
    PairedRuns r = paired_runs(
        pairs, [] { convert_version1_entries(v1_entries, "checking.act", ENTRIES); }, floor_convert,
        fresh_directory);
    std::printf("paired runs: %d, conversion median %.3f ms, floor median %.3f ms, ", pairs,
                median(r.saves), median(r.floors));
    print_ratios(r.ratios);
    std::printf("\n");
}

class MedianReporter : public benchmark::ConsoleReporter {
  public:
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
    benchmark::Initialize(&argc, argv);
    console_start_headless();

    std::filesystem::path dir = enter_work_directory();
    if (dir.empty()) return 1;

    char head[80];
    std::snprintf(head, sizeof head,
                  "1.00  checking.act  checking.act \r\n%4lu   06/15/90   14:30:00\r\n",
                  ENTRIES % 10000);
    v1_header = head;
    v1_entries = make_v1_entries(ENTRIES);

    // One conversion first, so that the floor writes the very bytes it writes.
    fresh_directory();
    convert_version1_entries(v1_entries, "checking.act", ENTRIES);
    unsigned long files = version1_file_count(ENTRIES);
    size_t total = 0;
    for (unsigned long j = 1; j <= files; ++j) {
        char name[16];
        std::snprintf(name, sizeof name, "checking.%03lu", j);
        series_names.push_back(j == files ? "checking.act" : name);
        series_texts.push_back(read_all(series_names.back()));
        total += series_texts.back().size();
    }
    std::printf("version-1 file: %lu entries, %zu bytes; series: %lu files, %zu bytes\n", ENTRIES,
                v1_header.size() + v1_entries.size(), files, total);

    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (reporter.medians.count("BM_Convert") && reporter.medians.count("BM_FloorConvert")) {
        double a = reporter.medians["BM_Convert"];
        double b = reporter.medians["BM_FloorConvert"];
        std::printf("\nBM_Convert median %.3f ms   floor %.3f ms   ratio %.2f\n", a, b,
                    b > 0 ? a / b : 0.0);
    }

    paired_ratio(31);

    std::filesystem::current_path(dir.parent_path());
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    benchmark::Shutdown();
    return 0;
}
