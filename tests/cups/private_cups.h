// A private CUPS server for tests: cupsd with its configuration, socket,
// spool and logs in a temporary directory, and one raw queue whose
// socket:// device is a listener of the test on the loopback (more queues,
// with a PDF-making driver, can be added on the same device). Header-only,
// so that the printer test and the real-terminal test share it.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#ifndef CUPSD_PROGRAM
#define CUPSD_PROGRAM "/usr/sbin/cupsd"
#endif
#ifndef LPADMIN_PROGRAM
#define LPADMIN_PROGRAM "/usr/sbin/lpadmin"
#endif
#ifndef LPSTAT_PROGRAM
#define LPSTAT_PROGRAM "/usr/bin/lpstat"
#endif
#ifndef LP_PROGRAM
#define LP_PROGRAM "/usr/bin/lp"
#endif

constexpr const char* PRIVATE_QUEUE = "talveno_test";
constexpr const char* SOCKET_BACKEND = "/usr/lib/cups/backend/socket";

struct PrivateCups {
    std::string dir;
    std::string socket_path;
    pid_t pid = -1;
    int port = 0;  // the listener's
    // The listener: every connection read to its end is one job.
    int listen_fd = -1;
    int wake[2] = {-1, -1};
    std::thread worker;
    std::mutex lock;
    std::condition_variable arrived;
    std::deque<std::string> jobs;
    // A second device that refuses connections (bound, not listening) until
    // private_cups_device_back; what it then receives joins jobs.
    int device_fd = -1;
    std::vector<int> old_devices;
    std::vector<std::thread> device_workers;
};

inline std::string private_cups_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline std::string private_cups_log(PrivateCups& c) {
    return private_cups_file(c.dir + "/log/error_log") +
           private_cups_file(c.dir + "/log/cupsd.out");
}

inline void private_cups_write(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::trunc);
    out << text;
}

inline void private_cups_serve(PrivateCups* c, int listen_fd) {
    for (;;) {
        pollfd fds[2] = {{listen_fd, POLLIN, 0}, {c->wake[0], POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) continue;
        if (fds[1].revents) return;
        int client = accept(listen_fd, nullptr, nullptr);
        if (client < 0) continue;
        std::string bytes;
        char buffer[4096];
        ssize_t n;
        while ((n = read(client, buffer, sizeof buffer)) > 0)
            bytes.append(buffer, static_cast<size_t>(n));
        close(client);
        std::lock_guard<std::mutex> hold(c->lock);
        c->jobs.push_back(bytes);
        c->arrived.notify_all();
    }
}

// A TCP socket bound to a free port of the loopback, not listening yet, or -1.
inline int private_cups_loopback_socket(int& port) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return -1;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        close(fd);
        return -1;
    }
    port = ntohs(addr.sin_port);
    return fd;
}

inline bool private_cups_listen(PrivateCups& c) {
    c.listen_fd = private_cups_loopback_socket(c.port);
    if (c.listen_fd < 0) return false;
    if (listen(c.listen_fd, 4) != 0 || pipe(c.wake) != 0) {
        close(c.listen_fd);
        c.listen_fd = -1;
        return false;
    }
    c.worker = std::thread(private_cups_serve, &c, c.listen_fd);
    return true;
}

// Waits up to timeout_ms for the next job the queue sent.
inline bool private_cups_next_job(PrivateCups& c, std::string& bytes, int timeout_ms) {
    std::unique_lock<std::mutex> hold(c.lock);
    if (!c.arrived.wait_for(hold, std::chrono::milliseconds(timeout_ms),
                            [&] { return !c.jobs.empty(); }))
        return false;
    bytes = c.jobs.front();
    c.jobs.pop_front();
    return true;
}

inline bool private_cups_answers(PrivateCups& c) {
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0) return false;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, c.socket_path.c_str(), sizeof addr.sun_path - 1);
    bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    close(fd);
    return ok;
}

// Starts cupsd on the configuration in c.dir and waits until it answers.
inline bool private_cups_start_server(PrivateCups& c) {
    std::string conf = c.dir + "/cupsd.conf";
    std::string files = c.dir + "/cups-files.conf";
    std::string out = c.dir + "/log/cupsd.out";
    c.pid = fork();
    if (c.pid == 0) {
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
        if (private_cups_answers(c)) return true;
        int status;
        if (waitpid(c.pid, &status, WNOHANG) == c.pid) {
            c.pid = -1;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

inline void private_cups_stop_server(PrivateCups& c) {
    if (c.pid <= 0) return;
    kill(c.pid, SIGTERM);
    int status;
    waitpid(c.pid, &status, 0);
    c.pid = -1;
}

// Runs a program (full path first) and returns its standard output; status
// (when given) is its exit status, or -1.
inline std::string private_cups_output(const std::vector<std::string>& args,
                                       int* status = nullptr) {
    if (status) *status = -1;
    int fds[2];
    if (pipe(fds) != 0) return "";
    pid_t pid = fork();
    if (pid == 0) {
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        close(fds[0]);
        dup2(fds[1], 1);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(fds[1]);
    std::string out;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0)
        out.append(buffer, static_cast<size_t>(n));
    close(fds[0]);
    int end = 0;
    waitpid(pid, &end, 0);
    if (status && WIFEXITED(end)) *status = WEXITSTATUS(end);
    return out;
}

// Runs a program (full path first) with standard output discarded.
inline int private_cups_run(const std::vector<std::string>& args) {
    int status;
    private_cups_output(args, &status);
    return status;
}

// The spooler's programs in dir/bin: the system's, and two more backends: a
// device that cannot be reached ("stuck:/NAME"), which reports the message
// in the file dir/stuck/NAME and then waits until the job is cancelled, and
// a device that fails every job ("fail:/").
inline bool private_cups_programs(const std::string& dir) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::create_directories(dir + "/bin/backend", ec);
    fs::create_directories(dir + "/stuck", ec);
    for (const auto& entry : fs::directory_iterator("/usr/lib/cups", ec)) {
        std::string name = entry.path().filename().string();
        if (name != "backend") fs::create_directory_symlink(entry.path(), dir + "/bin/" + name, ec);
        if (ec) return false;
    }
    for (const auto& entry : fs::directory_iterator("/usr/lib/cups/backend", ec)) {
        fs::create_symlink(fs::canonical(entry.path()),
                           dir + "/bin/backend/" + entry.path().filename().string(), ec);
        if (ec) return false;
    }
    std::string stuck = dir + "/bin/backend/stuck";
    // Asked for its devices (no arguments), it has none.
    private_cups_write(stuck,
                       "#!/bin/sh\n"
                       "[ $# -eq 0 ] && exit 0\n"
                       "printf 'WARNING: %s\\n' \"$(cat '" +
                           dir +
                           "/stuck/'\"${DEVICE_URI#stuck:/}\")\" >&2\n"
                           "exec sleep 60\n");
    // And one that fails at once, as a device that breaks down does.
    std::string fail = dir + "/bin/backend/fail";
    private_cups_write(fail,
                       "#!/bin/sh\n"
                       "[ $# -eq 0 ] && exit 0\n"
                       "echo 'ERROR: The device broke down.' >&2\n"
                       "exit 1\n");
    for (const std::string& d : {dir + "/bin", dir + "/bin/backend", dir + "/stuck"})
        chmod(d.c_str(), 0755);
    return chmod(stuck.c_str(), 0755) == 0 && chmod(fail.c_str(), 0755) == 0;
}

// Makes the directory, the configuration, the listener, the server and the
// default queue; points libcups (and children) at the server through
// CUPS_SERVER. On false, why says what failed.
inline bool private_cups_start(PrivateCups& c, std::string& why) {
    if (!std::filesystem::exists(SOCKET_BACKEND)) {
        why = "CUPS' socket backend is missing (Debian package cups)";
        return false;
    }
    char tmpl[] = "/tmp/talveno-cups-XXXXXX";
    if (!mkdtemp(tmpl)) {
        why = "no temporary directory";
        return false;
    }
    c.dir = tmpl;
    c.socket_path = c.dir + "/cups.sock";
    setenv("CUPS_SERVER", c.socket_path.c_str(), 1);
    unsetenv("PRINTER");
    unsetenv("LPDEST");
    for (const char* sub : {"spool", "spool/tmp", "log", "cache", "state", "ppd"})
        std::filesystem::create_directories(c.dir + "/" + sub);
    const std::string& d = c.dir;
    private_cups_write(d + "/cupsd.conf",
                       "Listen " + c.socket_path +
                           "\n"
                           "LogLevel warn\n"
                           "WebInterface No\n"
                           "Browsing No\n"
                           "DefaultAuthType None\n"
                           "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                           "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n"
                           "</Policy>\n");
    private_cups_write(d + "/cups-files.conf",
                       "ServerRoot " + d + "\nStateDir " + d + "/state\nCacheDir " + d +
                           "/cache\nRequestRoot " + d + "/spool\nTempDir " + d +
                           "/spool/tmp\nServerBin " + d +
                           "/bin\nDataDir /usr/share/cups\n"
                           "AccessLog " +
                           d + "/log/access_log\nErrorLog " + d + "/log/error_log\nPageLog " + d +
                           "/log/page_log\n"
                           "Printcap /dev/null\n");
    // The backends run as an unprivileged user and must reach the spool.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(d))
        chmod(entry.path().c_str(), entry.is_directory() ? 0755 : 0644);
    chmod(d.c_str(), 0755);
    if (!private_cups_programs(d)) {
        why = "the spooler's programs could not be linked";
        return false;
    }
    if (!private_cups_listen(c)) {
        why = "no listening socket";
        return false;
    }
    if (!private_cups_start_server(c)) {
        why = "cupsd did not start:\n" + private_cups_log(c);
        return false;
    }
    std::string uri = "socket://127.0.0.1:" + std::to_string(c.port);
    if (private_cups_run({LPADMIN_PROGRAM, "-p", PRIVATE_QUEUE, "-v", uri, "-E"}) != 0 ||
        private_cups_run({LPADMIN_PROGRAM, "-d", PRIVATE_QUEUE}) != 0) {
        why = "lpadmin failed:\n" + private_cups_log(c);
        return false;
    }
    return true;
}

// A PostScript-style PPD whose printer takes PDF as it is, so that the
// spooler runs text through cups-filters' texttopdf and the listener
// receives the PDF. The default paper is page_size ("Letter" or "A4"); the
// imageable area leaves half an inch on each side, as many laser printer
// drivers do; at the filter's defaults a Letter page then holds 60 lines.
inline std::string private_cups_pdf_ppd(const std::string& page_size) {
    std::string ppd =
        "*PPD-Adobe: \"4.3\"\n"
        "*FormatVersion: \"4.3\"\n"
        "*FileVersion: \"1.0\"\n"
        "*LanguageVersion: English\n"
        "*LanguageEncoding: ISOLatin1\n"
        "*PCFileName: \"TALVENO.PPD\"\n"
        "*Manufacturer: \"Talveno\"\n"
        "*Product: \"(Talveno PDF test printer)\"\n"
        "*ModelName: \"Talveno PDF test printer\"\n"
        "*ShortNickName: \"Talveno PDF test printer\"\n"
        "*NickName: \"Talveno PDF test printer\"\n"
        "*PSVersion: \"(3010.000) 0\"\n"
        "*LanguageLevel: \"3\"\n"
        "*ColorDevice: False\n"
        "*DefaultColorSpace: Gray\n"
        "*FileSystem: False\n"
        "*Throughput: \"1\"\n"
        "*TTRasterizer: Type42\n"
        "*cupsVersion: 2.4\n"
        "*cupsFilter2: \"application/vnd.cups-pdf application/pdf 0 -\"\n"
        "*OpenUI *PageSize/Media Size: PickOne\n"
        "*OrderDependency: 10 AnySetup *PageSize\n"
        "*DefaultPageSize: @\n"
        "*PageSize Letter/US Letter: \"<</PageSize[612 792]>>setpagedevice\"\n"
        "*PageSize A4/A4: \"<</PageSize[595 842]>>setpagedevice\"\n"
        "*CloseUI: *PageSize\n"
        "*OpenUI *PageRegion: PickOne\n"
        "*OrderDependency: 10 AnySetup *PageRegion\n"
        "*DefaultPageRegion: @\n"
        "*PageRegion Letter/US Letter: \"<</PageSize[612 792]>>setpagedevice\"\n"
        "*PageRegion A4/A4: \"<</PageSize[595 842]>>setpagedevice\"\n"
        "*CloseUI: *PageRegion\n"
        "*DefaultImageableArea: @\n"
        "*ImageableArea Letter/US Letter: \"36 36 576 756\"\n"
        "*ImageableArea A4/A4: \"36 36 559 806\"\n"
        "*DefaultPaperDimension: @\n"
        "*PaperDimension Letter/US Letter: \"612 792\"\n"
        "*PaperDimension A4/A4: \"595 842\"\n";
    for (size_t at = ppd.find('@'); at != std::string::npos; at = ppd.find('@', at))
        ppd.replace(at, 1, page_size);
    return ppd;
}

// Adds a queue named name with the PDF-making PPD on the listener's device.
inline bool private_cups_add_pdf_queue(PrivateCups& c, const std::string& name,
                                       const std::string& page_size) {
    std::string ppd = c.dir + "/" + name + ".ppd";
    private_cups_write(ppd, private_cups_pdf_ppd(page_size));
    std::string uri = "socket://127.0.0.1:" + std::to_string(c.port);
    return private_cups_run({LPADMIN_PROGRAM, "-p", name, "-v", uri, "-P", ppd, "-E"}) == 0;
}

// Lines of lpstat about the queue's jobs: those not finished yet, or (with
// which "completed") those finished, cancelled or aborted.
inline int private_cups_job_count(const std::string& queue, const std::string& which) {
    std::string out = private_cups_output({LPSTAT_PROGRAM, "-W", which, "-o", queue});
    int lines = 0;
    for (char ch : out) lines += ch == '\n';
    return lines;
}

// Waits up to timeout_ms until the queue holds no unfinished job.
inline bool private_cups_wait_idle(const std::string& queue, int timeout_ms) {
    for (int waited = 0; waited <= timeout_ms; waited += 100) {
        if (private_cups_job_count(queue, "not-completed") == 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

// Releases every held job of the queue. False when one cannot be released.
inline bool private_cups_release_held(const std::string& queue) {
    std::istringstream lines(
        private_cups_output({LPSTAT_PROGRAM, "-W", "not-completed", "-o", queue}));
    std::string line;
    while (std::getline(lines, line)) {
        std::string job = line.substr(0, line.find(' '));
        if (private_cups_run({LP_PROGRAM, "-i", job, "-H", "resume"}) != 0) return false;
    }
    return true;
}

// Points the raw queue named name (made if new) at a fresh second device,
// which refuses connections until private_cups_device_back; scheme "socket"
// or "ipp" names the backend that reaches it.
inline bool private_cups_add_refusing_queue(PrivateCups& c, const std::string& name,
                                            const std::string& scheme = "socket") {
    if (c.device_fd >= 0) c.old_devices.push_back(c.device_fd);  // may still serve
    int port = 0;
    c.device_fd = private_cups_loopback_socket(port);
    if (c.device_fd < 0) return false;
    std::string uri = scheme + "://127.0.0.1:" + std::to_string(port);
    if (scheme == "ipp") uri += "/ipp/print";
    return private_cups_run({LPADMIN_PROGRAM, "-p", name, "-v", uri, "-E"}) == 0;
}

// The second device starts to take connections.
inline bool private_cups_device_back(PrivateCups& c) {
    if (listen(c.device_fd, 4) != 0) return false;
    c.device_workers.emplace_back(private_cups_serve, &c, c.device_fd);
    return true;
}

// Prints a marker job on the queue with lp and collects what the devices
// receive up to it: every job printed before the marker, in order. False
// when the marker does not arrive within timeout_ms.
inline bool private_cups_jobs_before_marker(PrivateCups& c, const std::string& queue,
                                            std::vector<std::string>& before, int timeout_ms) {
    const std::string marker = "talveno test marker\n";
    std::string file = c.dir + "/marker.txt";
    private_cups_write(file, marker);
    if (private_cups_run({LP_PROGRAM, "-d", queue, "-o", "raw", file}) != 0) return false;
    before.clear();
    std::string job;
    while (private_cups_next_job(c, job, timeout_ms)) {
        if (job == marker) return true;
        before.push_back(job);
    }
    return false;
}

// Stops the server and the listener and removes the directory.
inline void private_cups_finish(PrivateCups& c) {
    private_cups_stop_server(c);
    if (c.listen_fd >= 0) {
        if (write(c.wake[1], "x", 1) == 1) {
            if (c.worker.joinable()) c.worker.join();
            for (std::thread& t : c.device_workers)
                if (t.joinable()) t.join();
        }
        close(c.listen_fd);
        close(c.wake[0]);
        close(c.wake[1]);
        c.listen_fd = -1;
    }
    if (c.worker.joinable()) c.worker.detach();
    for (std::thread& t : c.device_workers)
        if (t.joinable()) t.detach();
    c.old_devices.push_back(c.device_fd);
    for (int fd : c.old_devices)
        if (fd >= 0) close(fd);
    c.old_devices.clear();
    c.device_fd = -1;
    std::error_code ec;
    if (!c.dir.empty()) std::filesystem::remove_all(c.dir, ec);
}
