// Statements from someone else: bounded before they are read, and the OFX
// parser's temporary files kept in a private directory that goes away.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include "command_capture.h"
#include "console/exit_status.h"
#include "reconcile/reconcile_command.h"
#include "reconcile/statement.h"
#include "statement_files.h"
#include "support/test_support.h"

namespace {

// "." and ".." are left out so that an empty directory compares equal to an empty vector. A path
// that cannot be opened as a directory gives the same empty list, which the polling loop below
// relies on.
std::vector<std::string> names_in(const std::string& dir) {
    std::vector<std::string> names;
    DIR* d = opendir(dir.c_str());
    if (d == nullptr) return names;
    while (dirent* e = readdir(d))
        if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
            names.push_back(e->d_name);
    closedir(d);
    return names;
}

TEST(StatementBounds, AStatementOverTheLimitIsRefusedUnreadWithItsSize) {
    TempDir dir;
    // 300 MB without the disk space: a sparse file.
    int fd = open("huge.csv", O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    // ftruncate sets the length without writing data. 300000000 / 1048576 is 286.1, the MiB figure
    // expected in the message, against a limit of 32 * 1048576 = 33554432.
    ASSERT_EQ(ftruncate(fd, 300ll * 1000 * 1000), 0);
    close(fd);
    Statement st;
    std::string error;
    EXPECT_EQ(read_statement("huge.csv", CsvOptions{false, {}}, st, error), EXIT_REFUSED);
    EXPECT_EQ(error,
              "huge.csv: 286.1 MiB (300000000 bytes) is more than a statement may be (32.0 MiB "
              "(33554432 bytes)); download a shorter period");
}

TEST(StatementBounds, OfxNestingAndCountsAreBoundedBeforeLibofxSeesThem) {
    TempDir dir;
    std::string base = ofx1_statement({{"2026-12-03", "-1.00", 0, "a", ""}}, "1.00");
    // Both offsets are taken in base and hold in nested, wide and many, since each is a fresh copy
    // of base before its one insertion.
    size_t list = base.find("<BANKTRANLIST>");
    size_t item = base.find("<NAME>");
    std::string nested = base;
    std::string opens;
    for (int i = 0; i < 100000; ++i) opens += "<AGG>";
    nested.insert(list, opens + "\n");
    std::string wide = base;
    std::string memos;
    for (int i = 0; i < 70; ++i) memos += "<MEMO>x";
    wide.insert(item, memos);
    std::string many = base;
    std::string items;
    for (int i = 0; i < 15001; ++i) items += "<STMTTRN><TRNAMT>-1.00</STMTTRN>\n";
    // "<BANKTRANLIST>" is 14 characters long, so the items go in just after the opening tag. With
    // the one from base the list holds 15002.
    many.insert(list + 14, items);
    struct Case {
        std::string text;
        const char* message;
    } cases[] = {
        {nested, "OFX: refused unread: elements nested more than 32 deep"},
        {wide, "OFX: refused unread: a transaction of more than 64 elements"},
        {many, "OFX: refused unread: more than 15000 transactions"},
    };
    for (const Case& c : cases) {
        write_file("s.ofx", c.text);
        Statement st;
        std::string error;
        EXPECT_EQ(read_statement("s.ofx", CsvOptions{false, {}}, st, error), EXIT_REFUSED);
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

TEST(StatementBounds, LibofxWritesOnlyIntoAPrivateDirectoryThatIsRemoved) {
    TempDir dir;
    ASSERT_EQ(mkdir("tmp", 0700), 0);
    std::string tmp = dir.path() + "/tmp";
    // The value is copied into saved because the pointer from getenv may not outlive the setenv
    // below. Afterwards the pointer is only tested for null, to tell an unset variable from an
    // empty one.
    const char* was = std::getenv("TMPDIR");
    std::string saved = was ? was : "";
    setenv("TMPDIR", tmp.c_str(), 1);
    write_file("s.ofx", ofx2_statement({{"2026-12-03", "-1.00", 0, "AT&T", ""}}, "1.00"));
    Statement st;
    std::string error;
    int status = read_statement("s.ofx", CsvOptions{false, {}}, st, error);
    std::string after = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
    // Restored ahead of the ASSERT lines, which return from the test on failure and would leave
    // later tests in this process with the changed TMPDIR.
    if (was)
        setenv("TMPDIR", saved.c_str(), 1);
    else
        unsetenv("TMPDIR");
    ASSERT_EQ(status, 0) << error;
    ASSERT_EQ(st.items.size(), 1u);
    EXPECT_EQ(st.items[0].description, "AT&T");
    EXPECT_EQ(after, tmp);
    EXPECT_EQ(names_in(tmp), std::vector<std::string>{});
}

// A signal while libofx reads: the private directory goes with the command.
TEST(StatementBounds, ThePrivateDirectoryGoesWhenASignalEndsTheCommand) {
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        TempDir dir;
        ASSERT_EQ(mkdir("tmp", 0700), 0);
        std::string tmp = dir.path() + "/tmp";
        std::vector<BankItem> items;
        // 15000 is the highest count that is not refused, as the bound is "more than 15000". The
        // long read gives the loop below time to catch libofx's copy.
        for (int i = 0; i < 15000; ++i) items.push_back({"2026-12-03", "-1.00", 0, "x", ""});
        write_file("s.ofx", ofx1_statement(items, "1.00"));
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            setenv("TMPDIR", tmp.c_str(), 1);
            int null = open("/dev/null", O_RDWR);
            dup2(null, 1);
            dup2(null, 2);
            execl(TALVENO_BINARY, TALVENO_BINARY, "reconcile", "s.ofx",
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        // Wait for libofx's own copy of the file, inside the private directory.
        bool seen = false;
        int status = 0;
        // seen is tested first, so waitpid is not called again once the copy is found: the child
        // is not yet reaped, and pid stays valid for kill and the second waitpid. A nonzero return
        // means the child ended early.
        while (!seen && waitpid(pid, &status, WNOHANG) == 0) {
            for (const std::string& d : names_in(tmp))
                for (const std::string& f : names_in(tmp + "/" + d))
                    seen = seen || f.rfind("libofxtmp", 0) == 0;
            if (!seen) usleep(1000);
        }
        ASSERT_TRUE(seen) << "the run ended before libofx wrote its copy";
        kill(pid, sig);
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        // The command must die of the signal itself; cleaning up and then exiting with a code
        // would make WIFSIGNALED false.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
        EXPECT_EQ(names_in(tmp), std::vector<std::string>{}) << sig;
    }
}

}  // namespace
