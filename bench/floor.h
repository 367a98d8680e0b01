// Plain file calls shared by the benchmarks: their work directory, making
// their input files, reading them back, the floor a save is measured
// against, and runs of a save paired with its floor. Each benchmark is its own program, so these
// are inline here rather than in a library.
#pragma once
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

inline void floor_failed(const char* what, const std::string& name) {
    std::fprintf(stderr, "floor %s of %s failed: %s\n", what, name.c_str(), std::strerror(errno));
    std::exit(1);
}

inline void floor_sync_directory(int dir) {
    if (fsync(dir) != 0) floor_failed("directory sync", ".");
}

// The earlier contents of name under the name backup, with no moment
// without one: linked to a temporary name, renamed over the backup.
inline void floor_link_backup(const std::string& name, const std::string& backup) {
    if (access(name.c_str(), F_OK) != 0) return;
    const std::string tmp = "." + backup + ".floor";
    unlink(tmp.c_str());
    if (link(name.c_str(), tmp.c_str()) != 0 || rename(tmp.c_str(), backup.c_str()) != 0)
        floor_failed("backup link", backup);
}

// The floor of a crash-safe save of one file with a backup, what any such
// save must do and no more: the bytes written and synced under a temporary
// name, the file's earlier contents linked to the backup name, the rename
// into place and the directory synced.
inline void crash_safe_save(const std::string& name, const std::string& backup,
                            const std::string& bytes) {
    const std::string tmp = "." + name + ".floor";
    write_and_sync(tmp, bytes);
    floor_link_backup(name, backup);
    int dir = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0 || rename(tmp.c_str(), name.c_str()) != 0) floor_failed("rename", name);
    floor_sync_directory(dir);
    close(dir);
}

// The floor of a crash-safe change of several files, what any such change
// must do and no more: every file written under a temporary name, all of
// them made durable by one syncfs, an intent record (each temporary and
// final name) written and synced, and its name synced into the directory
// before any rename; the earlier contents of backup_of linked to the backup
// name, the renames, the directory synced, the record removed. (The program
// also syncs the directory once more after removing its record.)
inline void batched_crash_safe_save(const std::vector<std::string>& names,
                                    const std::vector<std::string>& texts,
                                    const std::string& backup_of, const std::string& backup) {
    std::vector<std::string> temps;
    temps.reserve(names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        temps.push_back("." + names[i] + ".floor");
        int fd = open(temps[i].c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd < 0 ||
            write(fd, texts[i].data(), texts[i].size()) != static_cast<ssize_t>(texts[i].size()) ||
            close(fd) != 0)
            floor_failed("write", temps[i]);
    }
    int dir = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0 || syncfs(dir) != 0) floor_failed("syncfs", ".");
    std::string record = "intent\n";
    for (size_t i = 0; i < names.size(); ++i) record += "D\t" + temps[i] + "\t" + names[i] + "\n";
    record += "end\n";
    write_and_sync("floor.txn", record);
    floor_sync_directory(dir);
    floor_link_backup(backup_of, backup);
    for (size_t i = 0; i < names.size(); ++i)
        if (rename(temps[i].c_str(), names[i].c_str()) != 0) floor_failed("rename", names[i]);
    floor_sync_directory(dir);
    unlink("floor.txn");
    close(dir);
}

// --- the processor's floor of a series update ------------------------------

// "00" to "99": two digits at a time.
inline const char* floor_digit_pairs() {
    static char pairs[200];
    if (pairs[1] == 0)
        for (int i = 0; i < 100; ++i) {
            pairs[2 * i] = static_cast<char>('0' + i / 10);
            pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
        }
    return pairs;
}

inline char* floor_put_unsigned(char* at, unsigned long v) {
    char buf[24];
    char* end = buf + sizeof buf;
    char* p = end;
    const char* pairs = floor_digit_pairs();
    while (v >= 100) {
        p -= 2;
        std::memcpy(p, pairs + 2 * (v % 100), 2);
        v /= 100;
    }
    if (v >= 10) {
        p -= 2;
        std::memcpy(p, pairs + 2 * v, 2);
    } else {
        *--p = static_cast<char>('0' + v);
    }
    std::memcpy(at, p, static_cast<size_t>(end - p));
    return at + (end - p);
}

inline unsigned long floor_digits(const char*& p) {
    unsigned long v = 0;
    while (*p >= '0' && *p <= '9') v = v * 10 + static_cast<unsigned long>(*p++ - '0');
    return v;
}

// "S"dollars.cents as signed cents.
inline long long floor_money(const char*& p) {
    char sign = p[1];
    p += 3;
    long long cents = static_cast<long long>(floor_digits(p)) * 100;
    ++p;
    cents += static_cast<long long>(floor_digits(p));
    while (*p == ' ') ++p;
    return sign == '-' ? -cents : cents;
}

inline char* floor_put_money(char* at, long long cents) {
    *at++ = '"';
    *at++ = cents < 0 ? '-' : '+';
    *at++ = '"';
    unsigned long long m = static_cast<unsigned long long>(cents < 0 ? -cents : cents);
    at = floor_put_unsigned(at, static_cast<unsigned long>(m / 100));
    *at++ = '.';
    at = floor_put_unsigned(at, static_cast<unsigned long>(m % 100));
    *at++ = ' ';
    *at++ = ' ';
    return at;
}

// A series update with none of the disk's waits, what the processor must do
// for each file and no more: the file read whole (one read, sized by
// fstat), its entry lines parsed, the totals and balances carried over from
// the file before and recomputed in cents, the lines formatted back (the
// digits two at a time) and written under a temporary name, renamed into
// place. The same bytes in and out as the program's own files hold.
inline void cpu_floor_series(const std::vector<std::string>& names) {
    long long total = 0;
    long long balance = 0;
    std::string in;
    std::string out;
    for (size_t f = 0; f < names.size(); ++f) {
        int fd = open(names[f].c_str(), O_RDONLY | O_CLOEXEC);
        struct stat st;
        if (fd < 0 || fstat(fd, &st) != 0) floor_failed("open", names[f]);
        in.resize(static_cast<size_t>(st.st_size) + 1);
        ssize_t n = read(fd, in.data(), in.size());
        close(fd);
        if (n != st.st_size) floor_failed("read", names[f]);
        in[static_cast<size_t>(n)] = '\0';
        const char* p = in.data();
        for (int line = 0; line < 2; ++line) p = std::strchr(p, '\n') + 1;
        out.resize(static_cast<size_t>(n) + 4096);
        std::memcpy(out.data(), in.data(), static_cast<size_t>(p - in.data()));
        char* at = out.data() + (p - in.data());
        for (int row = 0; *p == '"'; ++row) {
            char mark = p[1];
            p += 3;
            unsigned long number = floor_digits(p);
            while (*p == ' ') ++p;
            long long amount = floor_money(p);
            long long row_total = floor_money(p);
            long long row_balance = floor_money(p);
            if (row == 0 && f > 0) {
                row_total = total;
                row_balance = balance;
            } else if (row > 0) {
                row_total = total + amount;
                row_balance = mark == ' ' ? balance : balance + amount;
            }
            total = row_total;
            balance = row_balance;
            *at++ = '"';
            *at++ = mark;
            *at++ = '"';
            at = floor_put_unsigned(at, number);
            *at++ = ' ';
            *at++ = ' ';
            at = floor_put_money(at, amount);
            at = floor_put_money(at, row_total);
            at = floor_put_money(at, row_balance);
            std::memcpy(at, p, 24);  // the comment in quotes, the line's end
            at += 24;
            p += 24;
        }
        const std::string tmp = "." + names[f] + ".floor";
        fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        size_t size = static_cast<size_t>(at - out.data());
        if (fd < 0 || write(fd, out.data(), size) != static_cast<ssize_t>(size) || close(fd) != 0 ||
            rename(tmp.c_str(), names[f].c_str()) != 0)
            floor_failed("write", tmp);
    }
}

// The processor's time of this process (user and system) in microseconds.
inline double cpu_time_us() {
    rusage u;
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e6 +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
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

// The value below which a share q of v lies (nearest rank).
inline double quantile(std::vector<double> v, double q) {
    std::sort(v.begin(), v.end());
    size_t k = static_cast<size_t>(q * static_cast<double>(v.size() - 1) + 0.5);
    return v[k];
}

// "median 1.23 (quartiles 1.10 to 1.40, 0.90 to 1.80 in all)"
inline void print_ratios(const std::vector<double>& ratios) {
    std::printf("median ratio %.2f (quartiles %.2f to %.2f; all %.2f to %.2f)", median(ratios),
                quantile(ratios, 0.25), quantile(ratios, 0.75), quantile(ratios, 0.0),
                quantile(ratios, 1.0));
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
