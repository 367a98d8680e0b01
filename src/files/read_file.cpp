/*
 * Reads a file whole into a string, retrying reads that a signal interrupts. read_whole_file
 * checks type and size on the open descriptor, tries one read sized from fstat, and falls back to
 * a chunked loop when the length is unknown or has changed. read_regular_file wraps it and turns a
 * failure status, or the errno left with it, into words.
 */
#include "files/read_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// close may overwrite errno, so the cause of the failure is put back for the caller.
int close_keeping_errno(int fd, int result) {
    int saved = errno;
    close(fd);
    errno = saved;
    return result;
}

}  // namespace

int read_whole_file(const char* path, std::string& out, const ReadFileOptions& how) {
    // O_NONBLOCK keeps the open from waiting on a FIFO that has no writer, before fstat can turn
    // it away.
    int fd = open(path, how.access | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return READ_FILE_FAILED;
    size_t expected = 0;  // the length fstat gives a regular file
    if (how.regular_only) {
        struct stat st;
        if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            close(fd);
            errno = EINVAL;
            return READ_FILE_NOT_REGULAR;
        }
        if (how.limit != 0 && st.st_size > static_cast<off_t>(how.limit)) {
            errno = EFBIG;
            return close_keeping_errno(fd, READ_FILE_TOO_LARGE);
        }
        expected = static_cast<size_t>(st.st_size);
    }
    out.clear();
    // One read, sized by the length and a byte more to meet the end: a long
    // series reads a thousand files at a save. A file that is shorter or
    // longer by then goes on below.
    if (expected > 0) {
        // For a 100-byte file this asks for 101: getting 100 ends the work without a second read,
        // while 101 means the file grew and 60 is a short read; both go on to the loop, which
        // appends.
        out.resize(expected + 1);
        ssize_t n;
        do {
            n = read(fd, out.data(), expected + 1);
        } while (n < 0 && errno == EINTR);
        if (n < 0) return close_keeping_errno(fd, READ_FILE_FAILED);
        out.resize(static_cast<size_t>(n));
        if (static_cast<size_t>(n) == expected) {
            close(fd);
            return READ_FILE_OK;
        }
        if (how.limit != 0 && out.size() > how.limit) {
            errno = EFBIG;
            return close_keeping_errno(fd, READ_FILE_TOO_LARGE);
        }
    }
    char buf[65536];
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n > 0) {
            out.append(buf, static_cast<size_t>(n));
            if (how.limit != 0 && out.size() > how.limit) {
                errno = EFBIG;
                return close_keeping_errno(fd, READ_FILE_TOO_LARGE);
            }
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            return close_keeping_errno(fd, READ_FILE_FAILED);
        }
    }
    close(fd);
    return READ_FILE_OK;
}

bool read_regular_file(const std::string& path, std::string& out, std::string& why) {
    int status = read_whole_file(path.c_str(), out);
    if (status == READ_FILE_OK) return true;
    why = status == READ_FILE_NOT_REGULAR ? "not a regular file" : std::strerror(errno);
    return false;
}
