// Reading a file whole, refusing what would never end or is too large.
#pragma once

#include <fcntl.h>

#include <cstddef>
#include <string>

// How read_whole_file ended; errno is set on every result but READ_FILE_OK.
constexpr int READ_FILE_OK = 0;
constexpr int READ_FILE_FAILED = 1;       // open or read failed
constexpr int READ_FILE_NOT_REGULAR = 2;  // a pipe, device or directory (EINVAL)
constexpr int READ_FILE_TOO_LARGE = 3;    // over the limit; out holds what was read

struct ReadFileOptions {
    int access = O_RDONLY;  // O_RDWR refuses a file this user cannot write
    // A pipe or a device would be read until it ends, which may be never.
    bool regular_only = true;
    // Bytes at the most (0: any): the read stops where it grows past it, and
    // with regular_only a file already over it is refused unread.
    size_t limit = 0;
};

// The bytes of path, opened without blocking, without taking a controlling
// terminal and closed on exec.
int read_whole_file(const char* path, std::string& out, const ReadFileOptions& how = {});

// read_whole_file of a regular file with no limit; false with why, the reason
// in a few words ("not a regular file", or the system's text for errno).
bool read_regular_file(const std::string& path, std::string& out, std::string& why);
