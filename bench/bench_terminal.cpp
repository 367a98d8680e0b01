// Bytes the terminal backend writes for one changed cell and for a whole
// changed screen, measured on a pseudo-terminal. The program under test is
// a child on the pty's far side: it acknowledges each key on a pipe after
// read_key returns, so everything it drew for the previous change is
// already in the pty when the acknowledgement arrives. Also the time a lone
// Escape takes to come through.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "console/console.h"

namespace {

[[noreturn]] void driver(int ack) {
    setenv("TERM", "xterm-256color", 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    if (!console_start_terminal()) _exit(2);
    int round = 0;
    for (;;) {
        int key = read_key();
        char b = static_cast<char>(key);
        if (write(ack, &b, 1) != 1) _exit(3);
        if (key == 'q') end_process(0);
        if (key != 'c' && key != 's') continue;
        char c = ++round % 2 ? 'A' : 'B';
        if (key == 'c') {
            set_text_position(12, 40);
            put_char(c);
            set_text_position(25, 1);
        } else if (key == 's') {
            set_text_position(1, 1);
            for (int r = 1; r <= 24; ++r) {
                write_formatted("%s", std::string(80, static_cast<char>(c + r % 3)).c_str());
            }
            set_text_position(25, 1);
        }
    }
}

struct Driven {
    int master = -1;
    int ack = -1;
    pid_t pid = -1;
};

// Everything in the pty now; returns the byte count.
size_t drain(int fd) {
    size_t total = 0;
    char buf[65536];
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 0) <= 0) return total;
        ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) return total;
        total += static_cast<size_t>(n);
    }
}

bool send_and_wait(const Driven& d, char key) {
    if (write(d.master, &key, 1) != 1) return false;
    char b;
    return read(d.ack, &b, 1) == 1;
}

bool start(Driven& d) {
    int pipefd[2];
    if (pipe(pipefd) != 0) return false;
    winsize ws{};
    ws.ws_row = 25;
    ws.ws_col = 80;
    d.pid = forkpty(&d.master, nullptr, nullptr, &ws);
    if (d.pid < 0) return false;
    if (d.pid == 0) {
        close(pipefd[0]);
        driver(pipefd[1]);
    }
    close(pipefd[1]);
    d.ack = pipefd[0];
    // The first key is answered once the start-up screen is out.
    if (!send_and_wait(d, 'x')) return false;
    drain(d.master);
    return true;
}

void stop(Driven& d) {
    send_and_wait(d, 'q');
    drain(d.master);
    int st;
    waitpid(d.pid, &st, 0);
    close(d.master);
    close(d.ack);
}

void measure(benchmark::State& state, char change) {
    Driven d;
    if (!start(d)) {
        state.SkipWithError("could not start the driver on a pty");
        return;
    }
    size_t bytes = 0;
    int64_t updates = 0;
    for (auto _ : state) {
        // Change, then the next key: its acknowledgement means the change is drawn.
        if (!send_and_wait(d, change) || !send_and_wait(d, 'x')) {
            state.SkipWithError("driver stopped");
            break;
        }
        bytes += drain(d.master);
        ++updates;
    }
    stop(d);
    state.counters["bytes_per_update"] =
        benchmark::Counter(updates ? static_cast<double>(bytes) / static_cast<double>(updates) : 0);
}

// How long a lone Escape takes to arrive as a key: the wait for a
// sequence that might follow it.
void BM_LoneEscapeDelay(benchmark::State& state) {
    Driven d;
    if (!start(d)) {
        state.SkipWithError("could not start the driver on a pty");
        return;
    }
    for (auto _ : state) {
        if (!send_and_wait(d, '\033')) {
            state.SkipWithError("driver stopped");
            break;
        }
    }
    drain(d.master);
    stop(d);
}

void BM_OneCellChanged(benchmark::State& state) {
    measure(state, 'c');
}
void BM_WholeScreenChanged(benchmark::State& state) {
    measure(state, 's');
}

BENCHMARK(BM_OneCellChanged);
BENCHMARK(BM_WholeScreenChanged);
BENCHMARK(BM_LoneEscapeDelay)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
