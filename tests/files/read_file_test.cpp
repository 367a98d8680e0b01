/*
 * Checks the result code, errno and output string of reading a whole file, for regular files, a
 * missing one, a pipe, a directory and files over a limit. The options interact: regular_only adds
 * checks before the read, and limit bounds what is accepted. Each test makes its files in its own
 * TempDir.
 */
#include "files/read_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "support/test_support.h"

namespace {

TEST(ReadWholeFile, ReadsARegularFileWhole) {
    TempDir dir;
    const std::string bytes = std::string(200000, 'x') + "\r\nend";
    write_file("f", bytes);
    // The old contents must be replaced, not added to.
    std::string out = "left over";
    ASSERT_EQ(read_whole_file("f", out), READ_FILE_OK);
    EXPECT_EQ(out, bytes);
}

TEST(ReadWholeFile, MissingFileFailsWithItsErrno) {
    TempDir dir;
    std::string out, why;
    // Cleared first, so that ENOENT can only come from the call.
    errno = 0;
    EXPECT_EQ(read_whole_file("none", out), READ_FILE_FAILED);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_FALSE(read_regular_file("none", out, why));
    EXPECT_EQ(why, std::strerror(ENOENT));
}

// A pipe with no writer would read as empty; it is refused instead, unless
// the caller takes any file.
TEST(ReadWholeFile, PipeIsRefusedAsNotRegular) {
    TempDir dir;
    ASSERT_EQ(mkfifo("pipe", 0600), 0);
    std::string out = "kept", why;
    EXPECT_EQ(read_whole_file("pipe", out), READ_FILE_NOT_REGULAR);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(out, "kept");
    EXPECT_FALSE(read_regular_file("pipe", out, why));
    EXPECT_EQ(why, "not a regular file");

    ReadFileOptions any;
    // A blocking read-only open of a FIFO waits for a writer, so this returns only if the open
    // does not block.
    any.regular_only = false;
    EXPECT_EQ(read_whole_file("pipe", out, any), READ_FILE_OK);
    EXPECT_EQ(out, "");
}

TEST(ReadWholeFile, LimitRefusesALargerRegularFileUnread) {
    TempDir dir;
    write_file("f", std::string(1001, 'a'));
    ReadFileOptions how;
    how.limit = 1000;
    std::string out = "kept";
    EXPECT_EQ(read_whole_file("f", out, how), READ_FILE_TOO_LARGE);
    EXPECT_EQ(out, "kept");
    // The limit is inclusive: 1001 bytes are refused at 1000 and accepted at 1001.
    how.limit = 1001;
    EXPECT_EQ(read_whole_file("f", out, how), READ_FILE_OK);
    EXPECT_EQ(out.size(), 1001u);
}

// Without the size check first, the read stops once past the limit and
// keeps what it read.
TEST(ReadWholeFile, LimitStopsTheReadOfAnyFile) {
    TempDir dir;
    write_file("f", std::string(300000, 'a'));
    ReadFileOptions how;
    how.regular_only = false;
    how.limit = 100000;
    std::string out;
    EXPECT_EQ(read_whole_file("f", out, how), READ_FILE_TOO_LARGE);
    // How far the read overshoots is left open; it must only stop between the limit and the end.
    EXPECT_GT(out.size(), 100000u);
    EXPECT_LT(out.size(), 300000u);
}

TEST(ReadWholeFile, ForUpdateRefusesADirectory) {
    TempDir dir;
    ASSERT_EQ(mkdir("d", 0700), 0);
    ReadFileOptions how;
    // Opening a directory for writing fails in open itself, hence FAILED with EISDIR and not
    // NOT_REGULAR.
    how.access = O_RDWR;
    std::string out;
    EXPECT_EQ(read_whole_file("d", out, how), READ_FILE_FAILED);
    EXPECT_EQ(errno, EISDIR);
}

}  // namespace
