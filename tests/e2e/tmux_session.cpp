#include "tmux_session.h"

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "pane.h"

namespace {

std::atomic<int> session_counter{0};

// Runs argv (no shell), returns its standard output.
std::string run(const std::vector<std::string>& argv, int* status) {
    int out[2];
    if (pipe(out) != 0) {
        if (status) *status = -1;
        return {};
    }
    pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], 1);
        close(out[0]);
        close(out[1]);
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    close(out[1]);
    std::string text;
    char buf[4096];
    ssize_t n;
    while ((n = read(out[0], buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
    close(out[0]);
    int st = 0;
    waitpid(pid, &st, 0);
    if (status) *status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return text;
}

std::string shell_quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) {
        if (c == '\'')
            q += "'\\''";
        else
            q += c;
    }
    return q + "'";
}

}  // namespace

TmuxSession::~TmuxSession() {
    if (started) run({"tmux", "-S", socket, "kill-server"}, nullptr);
    // The socket lives in dir, so it goes with it even when the server
    // leaves it behind.
    if (!dir.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
}

std::string tmux_command(TmuxSession& s, const std::vector<std::string>& args, int* status) {
    std::vector<std::string> argv = {"tmux", "-S", s.socket};
    argv.insert(argv.end(), args.begin(), args.end());
    return run(argv, status);
}

std::string tmux_display(TmuxSession& s, const std::string& format) {
    return tmux_command(s, {"display-message", "-p", "-t", ":0.0", format});
}

bool tmux_start(TmuxSession& s, const std::string& program, const std::string& workdir,
                const std::string& faketime, const std::string& locale, const std::string& term) {
    char tmpl[] = "/tmp/talveno-tmux-XXXXXX";
    if (!mkdtemp(tmpl)) return false;
    s.dir = tmpl;
    // In the session's own directory, not the user's tmux directory: the
    // destructor removes it with the directory, whatever the test's end.
    s.socket = s.dir + "/tmux-" + std::to_string(session_counter++);
    // The shell keeps the program's exit status: tmux itself may miss the
    // end of a pane's process now and then.
    std::string status_file = shell_quote(s.dir + "/status");
    std::string command = "env TERM=" + shell_quote(term) + " LC_ALL=" + shell_quote(locale) + " ";
    // libfaketime preloaded straight into the program: the faketime wrapper
    // keeps a semaphore in shared memory that it cannot remove when the
    // server is killed, and a later wrapper with the same pid then refuses
    // to start. A time without '@' stands still.
    if (!faketime.empty())
        command += "LD_PRELOAD=" + shell_quote(TALVENO_FAKETIME_LIBRARY) +
                   " FAKETIME=" + shell_quote(faketime) + " ";
    // The pane then stays alive: a dead pane gets a notice from tmux that
    // scrolls the top line of the final screen away.
    command += shell_quote(program) + "; echo $? >" + status_file + ".new && mv " + status_file +
               ".new " + status_file + "; exec sleep 86400";
    int status = 0;
    // clang-format off
    run({"tmux", "-S", s.socket, "-f", "/dev/null", "start-server", ";",
         "set-option", "-g", "status", "off", ";",
         "set-option", "-g", "remain-on-exit", "on", ";",
         "set-option", "-g", "remain-on-exit-format", "", ";",
         "set-option", "-g", "default-terminal", "tmux-256color", ";",
         "set-option", "-g", "default-shell", "/bin/sh", ";",
         "new-session", "-d", "-x", "80", "-y", "25", "-c", workdir, command},
        &status);
    // clang-format on
    s.started = status == 0;
    return s.started;
}

int tmux_program_pid(TmuxSession& s) {
    int pid = std::atoi(tmux_display(s, "#{pane_pid}").c_str());
    // Down from the pane's shell to the program.
    for (int depth = 0; depth < 4 && pid > 0; ++depth) {
        std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) +
                         "/children");
        int child = 0;
        if (!(in >> child)) break;
        pid = child;
    }
    return pid;
}

void tmux_send_keys(TmuxSession& s, const std::vector<std::string>& keys) {
    std::vector<std::string> args = {"send-keys", "-t", ":0.0"};
    args.insert(args.end(), keys.begin(), keys.end());
    tmux_command(s, args);
}

void tmux_send_text(TmuxSession& s, const std::string& text) {
    tmux_command(s, {"send-keys", "-t", ":0.0", "-l", text});
}

void tmux_send_hex(TmuxSession& s, const std::string& hex) {
    std::vector<std::string> args = {"send-keys", "-t", ":0.0", "-H"};
    size_t i = 0;
    while (i < hex.size()) {
        size_t j = hex.find(' ', i);
        if (j == std::string::npos) j = hex.size();
        if (j > i) args.push_back(hex.substr(i, j - i));
        i = j + 1;
    }
    tmux_command(s, args);
}

std::string tmux_capture(TmuxSession& s, bool attributes) {
    std::vector<std::string> args = {"capture-pane", "-p", "-t", ":0.0"};
    if (attributes) args.push_back("-e");
    return tmux_command(s, args);
}

bool tmux_wait_for(TmuxSession& s, const std::string& text, int timeout_ms) {
    return eventually([&] { return tmux_capture(s).find(text) != std::string::npos; }, timeout_ms);
}

bool tmux_wait_gone(TmuxSession& s, const std::string& text, int timeout_ms) {
    return eventually([&] { return tmux_capture(s).find(text) == std::string::npos; }, timeout_ms);
}

bool tmux_wait_exit(TmuxSession& s, int& status, int timeout_ms) {
    return eventually(
        [&] {
            std::ifstream in(s.dir + "/status");
            return static_cast<bool>(in >> status);
        },
        timeout_ms);
}
