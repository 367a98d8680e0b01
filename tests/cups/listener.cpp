/*
 * Plays a printer on a loopback port. A worker thread takes one connection at a time, reads it to
 * the end and queues its bytes as a job, which the test's thread collects under the mutex,
 * sleeping on the condition variable until one is there. The state is global, so one listener runs
 * at a time, and each successful start needs a stop.
 */
#include "listener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace {

int listen_fd = -1;
// The worker polls without a timeout, so a byte in this pipe is what ends it.
int wake_pipe[2] = {-1, -1};
std::thread worker;
std::mutex lock;
std::condition_variable arrived;
std::deque<std::string> jobs;

std::string read_to_end(int fd) {
    std::string bytes;
    char buffer[4096];
    for (;;) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        // A read error ends the job like a normal close, keeping the bytes received so far.
        if (n <= 0) break;
        bytes.append(buffer, static_cast<size_t>(n));
    }
    return bytes;
}

void serve() {
    for (;;) {
        pollfd fds[2] = {{listen_fd, POLLIN, 0}, {wake_pipe[0], POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) continue;
        if (fds[1].revents) return;
        int client = accept(listen_fd, nullptr, nullptr);
        if (client < 0) continue;
        std::string bytes = read_to_end(client);
        close(client);
        std::lock_guard<std::mutex> hold(lock);
        jobs.push_back(bytes);
        arrived.notify_all();
    }
}

}  // namespace

int listener_start() {
    listen_fd = socket(AF_INET, SOCK_STREAM, 0);
    if (listen_fd < 0) return 0;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose a free port, which getsockname then reports.
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    if (bind(listen_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        listen(listen_fd, 4) != 0 ||
        getsockname(listen_fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0 ||
        pipe(wake_pipe) != 0) {
        close(listen_fd);
        listen_fd = -1;
        return 0;
    }
    worker = std::thread(serve);
    return ntohs(addr.sin_port);
}

bool listener_next_job(std::string& bytes, int timeout_ms) {
    std::unique_lock<std::mutex> hold(lock);
    // The condition is tested before sleeping too, so a job that came earlier is found at once.
    if (!arrived.wait_for(hold, std::chrono::milliseconds(timeout_ms), [] { return !jobs.empty(); }))
        return false;
    bytes = jobs.front();
    jobs.pop_front();
    return true;
}

void listener_stop() {
    if (listen_fd < 0) return;
    if (write(wake_pipe[1], "x", 1) != 1) {}
    // The worker still uses the descriptors until it has been joined.
    worker.join();
    close(listen_fd);
    close(wake_pipe[0]);
    close(wake_pipe[1]);
    listen_fd = -1;
}
