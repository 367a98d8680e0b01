// talveno reconcile of a 5,000-item statement against a 1000-file series
// (999 closed files of 500 rows and checking.act), against talveno export
// --format=csv of the same series: both the built binary, run as a user runs
// them, in interleaved pairs. Prints the medians, the median ratio of the
// pairs and each command's peak memory. Run it from a directory on the disk
// that matters; the series is made in a temporary directory there. The
// binary is the talveno beside bench/ in the build tree, or $TALVENO.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_series.h"
#include "files/account_file.h"
#include "register/register.h"

namespace {

constexpr int CLOSED_FILES = SERIES_CLOSED_FILES;
constexpr int ITEMS = 5000;
constexpr int PAIRS = 9;

bool write_text(const std::string& path, const std::string& text) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    return std::fclose(f) == 0 && ok;
}

// The statement: checks and deposits of the series' own amounts, and some
// the register lacks, as a bank's CSV.
std::string statement_text() {
    std::string out = "Date,Description,Amount,Check Number\n";
    for (int k = 0; k < ITEMS; ++k) {
        int i = 1 + (k * 7) % 499;
        bool deposit = i % 10 == 0;
        char line[96];
        std::snprintf(line, sizeof line, "12/%02d/1990,ITEM %d,%s%d.%02d,%s\n", 1 + k % 28, k,
                      deposit ? "" : "-", i % 97, i % 100,
                      deposit ? "" : std::to_string(100 + i).c_str());
        out += line;
    }
    return out;
}

struct Run {
    double seconds;
    long max_rss_kb;
};

Run run(const std::string& binary, const std::vector<std::string>& args) {
    auto start = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        std::vector<char*> argv;
        std::string b = binary;
        argv.push_back(b.data());
        std::vector<std::string> copy = args;
        for (std::string& a : copy) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(b.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    struct rusage usage {};
    wait4(pid, &status, 0, &usage);
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) > 1) {
        std::fprintf(stderr, "bench_reconcile: %s %s failed (%d)\n", binary.c_str(),
                     args[0].c_str(), status);
        std::exit(1);
    }
    return Run{s, usage.ru_maxrss};
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main() {
    const char* given = std::getenv("TALVENO");
    std::string binary =
        given
            ? given
            : (std::filesystem::canonical("/proc/self/exe").parent_path().parent_path() / "talveno")
                  .string();
    char dir_template[] = "bench_reconcile.XXXXXX";
    if (mkdtemp(dir_template) == nullptr) return 1;
    std::string dir = std::filesystem::absolute(dir_template).string();
    for (int j = 1; j <= CLOSED_FILES + 1; ++j) {
        fill_register(j, j > CLOSED_FILES);
        if (!write_text(dir + "/" + series_name(j), format_account_text())) return 1;
    }
    std::string statement = dir + "/statement.csv";
    if (!write_text(statement, statement_text())) return 1;

    std::vector<double> reconcile_s, export_s, ratios;
    long reconcile_kb = 0, export_kb = 0;
    run(binary, {"export", "--format=csv", dir});  // the series into the page cache
    for (int p = 0; p < PAIRS; ++p) {
        Run e = run(binary, {"export", "--format=csv", dir});
        Run r = run(binary, {"reconcile", statement, dir});
        reconcile_s.push_back(r.seconds);
        export_s.push_back(e.seconds);
        ratios.push_back(r.seconds / e.seconds);
        reconcile_kb = std::max(reconcile_kb, r.max_rss_kb);
        export_kb = std::max(export_kb, e.max_rss_kb);
    }
    std::printf(
        "reconcile of %d items against %d files: median %.3f s; export --format=csv: median "
        "%.3f s; median ratio %.2f (%.2f to %.2f) over %d pairs\n",
        ITEMS, CLOSED_FILES + 1, median(reconcile_s), median(export_s), median(ratios),
        *std::min_element(ratios.begin(), ratios.end()),
        *std::max_element(ratios.begin(), ratios.end()), PAIRS);
    std::printf("peak memory: reconcile %ld KiB, export %ld KiB, ratio %.2f\n", reconcile_kb,
                export_kb, static_cast<double>(reconcile_kb) / static_cast<double>(export_kb));
    std::filesystem::remove_all(dir);
    return 0;
}
