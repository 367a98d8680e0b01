// The print job through a real CUPS server: a private cupsd in a temporary
// directory with a raw queue whose socket:// device is the test's listener.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "console/console.h"
#include "console/headless.h"
#include "listener.h"
#include "print/printer.h"
#include "print/report.h"
#include "print/small_register.h"
#include "support/test_support.h"

namespace {

const char* const QUEUE = "talveno_test";
std::string dir;
std::string socket_path;
pid_t cupsd_pid = -1;
int port = 0;

void write_text_file(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::trunc);
    out << text;
}

void write_config() {
    for (const char* sub : {"spool", "spool/tmp", "log", "cache", "state", "ppd"})
        std::filesystem::create_directories(dir + "/" + sub);
    write_text_file(dir + "/cupsd.conf",
                    "Listen " + socket_path + "\n"
                    "LogLevel warn\n"
                    "WebInterface No\n"
                    "Browsing No\n"
                    "DefaultAuthType None\n"
                    "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                    "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n"
                    "</Policy>\n");
    write_text_file(dir + "/cups-files.conf",
                    "ServerRoot " + dir + "\n"
                    "StateDir " + dir + "/state\n"
                    "CacheDir " + dir + "/cache\n"
                    "RequestRoot " + dir + "/spool\n"
                    "TempDir " + dir + "/spool/tmp\n"
                    "ServerBin /usr/lib/cups\n"
                    "DataDir /usr/share/cups\n"
                    "AccessLog " + dir + "/log/access_log\n"
                    "ErrorLog " + dir + "/log/error_log\n"
                    "PageLog " + dir + "/log/page_log\n"
                    "Printcap /dev/null\n");
    // The backends run as an unprivileged user and must reach the spool.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir))
        chmod(entry.path().c_str(), entry.is_directory() ? 0755 : 0644);
    chmod(dir.c_str(), 0755);
}

bool server_answers() {
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0) return false;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, socket_path.c_str(), sizeof addr.sun_path - 1);
    bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    close(fd);
    return ok;
}

bool start_cupsd() {
    std::string conf = dir + "/cupsd.conf";
    std::string files = dir + "/cups-files.conf";
    std::string out = dir + "/log/cupsd.out";
    cupsd_pid = fork();
    if (cupsd_pid == 0) {
        int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (fd >= 0) {
            dup2(fd, 1);
            dup2(fd, 2);
        }
        execl(CUPSD_PROGRAM, "cupsd", "-f", "-c", conf.c_str(), "-s", files.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    for (int i = 0; i < 200; ++i) {
        if (server_answers()) return true;
        int status;
        if (waitpid(cupsd_pid, &status, WNOHANG) == cupsd_pid) {
            cupsd_pid = -1;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

void stop_cupsd() {
    if (cupsd_pid <= 0) return;
    kill(cupsd_pid, SIGTERM);
    int status;
    waitpid(cupsd_pid, &status, 0);
    cupsd_pid = -1;
}

int run(const std::vector<std::string>& args) {
    pid_t pid = fork();
    if (pid == 0) {
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        int null_fd = open("/dev/null", O_WRONLY);
        if (null_fd >= 0) dup2(null_fd, 1);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string error_log() { return read_file(dir + "/log/error_log") + read_file(dir + "/log/cupsd.out"); }

// Attempts to open a job in the current test.
int attempts = 0;
bool restarted = false;
// Brings the server back when the user presses G at the retry question.
void restart_on_second_attempt(int) {
    if (++attempts == 2) restarted = start_cupsd();
}
void count_attempts(int) { ++attempts; }

class CupsPrint : public testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(std::filesystem::exists("/usr/lib/cups/backend/socket"))
            << "CUPS' socket backend is missing (Debian package cups)";
        char tmpl[] = "/tmp/talveno-cups-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        socket_path = dir + "/cups.sock";
        setenv("CUPS_SERVER", socket_path.c_str(), 1);
        unsetenv("PRINTER");
        unsetenv("LPDEST");
        write_config();
        port = listener_start();
        ASSERT_NE(port, 0);
        ASSERT_TRUE(start_cupsd()) << "cupsd did not start:\n" << error_log();
        std::string uri = "socket://127.0.0.1:" + std::to_string(port);
        ASSERT_EQ(run({LPADMIN_PROGRAM, "-p", QUEUE, "-v", uri, "-E"}), 0) << error_log();
        ASSERT_EQ(run({LPADMIN_PROGRAM, "-d", QUEUE}), 0) << error_log();
    }
    static void TearDownTestSuite() {
        stop_cupsd();
        listener_stop();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    void SetUp() override {
        if (cupsd_pid <= 0) {
            ASSERT_TRUE(start_cupsd()) << error_log();
        }
        load_small_register();
        headless_reset();
        attempts = 0;
        restarted = false;
        printer_on_open(count_attempts);
    }
};

}  // namespace

TEST_F(CupsPrint, TheQueueReceivesExactlyTheJob) {
    headless_push_keys({'g', 'f'});
    print_report(0);
    EXPECT_FALSE(printer_error());
    std::string job;
    ASSERT_TRUE(listener_next_job(job, 20000)) << error_log();
    EXPECT_EQ(job, fixture("print_small_job.txt"));
    EXPECT_EQ(attempts, 1);
    EXPECT_EQ(headless_keys_left(), 0);
}

TEST_F(CupsPrint, EscapeAtTheReadyQuestionSendsNoJob) {
    headless_push_keys({CODE_ESCAPE});
    print_report(0);
    EXPECT_EQ(attempts, 0);
    std::string job;
    EXPECT_FALSE(listener_next_job(job, 1500));
}

TEST_F(CupsPrint, QueueNotAcceptingJobsAsksToRetryAndEscapePrintsNothing) {
    ASSERT_EQ(run({"/usr/sbin/cupsreject", QUEUE}), 0);
    headless_push_keys({'g', CODE_ESCAPE});
    print_report(0);
    ASSERT_EQ(run({"/usr/sbin/cupsaccept", QUEUE}), 0);
    EXPECT_EQ(attempts, 1);
    EXPECT_EQ(headless_keys_left(), 0);  // the Escape went to the retry question
    std::string job;
    EXPECT_FALSE(listener_next_job(job, 1500));
}

TEST_F(CupsPrint, StoppedServerAsksToRetryAndGoPrintsOnceItIsBack) {
    stop_cupsd();
    printer_on_open(restart_on_second_attempt);
    headless_push_keys({'g', 'g', 'f'});
    print_report(0);
    EXPECT_TRUE(restarted) << error_log();
    EXPECT_EQ(attempts, 2);
    EXPECT_EQ(headless_keys_left(), 0);
    std::string job;
    ASSERT_TRUE(listener_next_job(job, 20000)) << error_log();
    EXPECT_EQ(job, fixture("print_small_job.txt"));
}
