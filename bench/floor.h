// Plain file calls shared by the benchmarks: their work directory, making
// their input files, reading them back, the floor a save is measured
// against, and runs of a save paired with its floor. Each benchmark is its own program, so these
// are inline here rather than in a library.
#pragma once
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

inline void write_plain(const std::string& name, const std::string& bytes) {
    FILE* f = std::fopen(name.c_str(), "wb");
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() ||
        std::fclose(f) != 0) {
        std::fprintf(stderr, "cannot write %s\n", name.c_str());
        std::exit(1);
    }
}

inline std::string read_all(const std::string& name) {
    std::string out;
    FILE* f = std::fopen(name.c_str(), "rb");
    if (!f) return out;
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    std::fclose(f);
    return out;
}

// The floor: the bytes written, synced and closed with plain calls, the file
// truncated first if it is there.
inline void write_and_sync(const std::string& name, const std::string& bytes) {
    int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd < 0 || write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) ||
        fsync(fd) != 0 || close(fd) != 0) {
        std::fprintf(stderr, "floor write of %s failed\n", name.c_str());
        std::exit(1);
    }
}

// The floor of a crash-safe save with a backup, what any such save must do
// and no less: the bytes written and synced under a temporary name, the
// file's earlier contents linked to the backup name, the rename into place
// and the directory synced. The backup link is made when the file is there.
inline void crash_safe_save(const std::string& name, const std::string& backup,
                            const std::string& bytes) {
    std::string tmp = "." + name + ".floor";
    write_and_sync(tmp, bytes);
    if (access(name.c_str(), F_OK) == 0) {
        unlink(backup.c_str());
        if (link(name.c_str(), backup.c_str()) != 0) {
            std::perror("floor link");
            std::exit(1);
        }
    }
    int dir = -1;
    if (rename(tmp.c_str(), name.c_str()) != 0 || (dir = open(".", O_RDONLY | O_DIRECTORY)) < 0 ||
        fsync(dir) != 0 || close(dir) != 0) {
        std::fprintf(stderr, "floor rename of %s failed\n", name.c_str());
        std::exit(1);
    }
}

// Makes a fresh directory under the current one, makes it the current
// directory and says where it is; its absolute path, or an empty path (after
// a message) when it cannot be made.
inline std::filesystem::path enter_work_directory() {
    char tmpl[] = "talveno-bench-XXXXXX";
    if (!mkdtemp(tmpl)) {
        std::perror("mkdtemp");
        return {};
    }
    std::filesystem::path dir = std::filesystem::absolute(tmpl);
    std::filesystem::current_path(dir);
    std::printf("files in %s\n", dir.c_str());
    return dir;
}

inline double elapsed_ms(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since)
        .count();
}

inline double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The times of each pair in milliseconds, and the ratio of each pair.
struct PairedRuns {
    std::vector<double> saves;
    std::vector<double> floors;
    std::vector<double> ratios;
};

// The disk is shared: a save and its floor taken back to back see the same
// load, so the ratio of each pair is steadier than that of two medians taken
// seconds apart. before (when given) runs untimed before each of the two.
inline PairedRuns paired_runs(int pairs, const std::function<void()>& save,
                              const std::function<void()>& floor,
                              const std::function<void()>& before = {}) {
    PairedRuns runs;
    for (int i = 0; i < pairs; ++i) {
        // Which goes first alternates, so that neither always pays for the
        // other's writes still on their way to the disk.
        double a = 0;
        double b = 0;
        for (int turn = 0; turn < 2; ++turn) {
            if (before) before();
            bool save_turn = (turn == 0) == (i % 2 == 0);
            auto start = std::chrono::steady_clock::now();
            if (save_turn) {
                save();
                a = elapsed_ms(start);
            } else {
                floor();
                b = elapsed_ms(start);
            }
        }
        runs.saves.push_back(a);
        runs.floors.push_back(b);
        runs.ratios.push_back(a / b);
    }
    return runs;
}
