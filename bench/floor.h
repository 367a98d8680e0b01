// Plain file calls shared by the benchmarks: their work directory, making
// their input files, reading them back, and the floor a save is measured
// against. Each benchmark is its own program, so these are inline here rather
// than in a library.
#pragma once
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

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
