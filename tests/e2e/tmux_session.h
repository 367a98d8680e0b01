// A program run in a real terminal: a private tmux server with one 80x25
// pane, for end-to-end tests of the built binaries.
//
//   TmuxSession s;
//   ASSERT_TRUE(tmux_start(s, TALVENO_BINARY, dir.path()));        // or with
//   //   a fixed clock, "1990-06-15 14:30:00", as the last argument
//   ASSERT_TRUE(tmux_wait_for(s, "Press any key"));                // polls the pane
//   tmux_send_keys(s, {"Escape", "M-d", "Up"});                    // tmux key names
//   tmux_send_text(s, "125.50");                                   // literal text
//   tmux_send_hex(s, "1b 4f 70");                                  // raw bytes (ESC O p)
//   std::string screen = tmux_capture(s);                          // 25 lines of text
//   std::string styled = tmux_capture(s, true);                    // with SGR sequences
//   int status;
//   ASSERT_TRUE(tmux_wait_exit(s, status));                        // the program's exit status
//
// The pane runs with TERM=tmux-256color and LC_ALL=C.UTF-8 (or the locale
// given), keeps its last screen after the program ends (the pane stays
// open), and the server is killed when the session goes out of scope.
#pragma once
#include <string>
#include <vector>

struct TmuxSession {
    std::string socket;  // the private server's socket (tmux -S), in dir
    std::string dir;     // private files of the session (the socket, the exit status)
    bool started = false;
    TmuxSession() = default;
    TmuxSession(const TmuxSession&) = delete;
    TmuxSession& operator=(const TmuxSession&) = delete;
    ~TmuxSession();
};

// Starts program (a path, no arguments) in workdir; faketime, when not
// empty, is the clock's time for libfaketime ("1990-06-15 14:30:00" stands
// still, "@1990-06-15 14:30:00" runs from there). locale sets LC_ALL and term TERM in
// the pane.
bool tmux_start(TmuxSession& s, const std::string& program, const std::string& workdir,
                const std::string& faketime = "", const std::string& locale = "C.UTF-8",
                const std::string& term = "tmux-256color");
// Each item is one tmux key name ("Enter", "Up", "F9", "M-d", "BSpace", "a").
void tmux_send_keys(TmuxSession& s, const std::vector<std::string>& keys);
// The text typed as it is.
void tmux_send_text(TmuxSession& s, const std::string& text);
// Bytes given as hex pairs separated by blanks, sent as one write.
void tmux_send_hex(TmuxSession& s, const std::string& hex);
// The visible pane, one line per row (trailing blanks dropped by tmux).
std::string tmux_capture(TmuxSession& s, bool attributes = false);
// Polls the pane until it contains text; false after timeout_ms.
bool tmux_wait_for(TmuxSession& s, const std::string& text, int timeout_ms = 20000);
// Polls until the pane no longer contains text.
bool tmux_wait_gone(TmuxSession& s, const std::string& text, int timeout_ms = 20000);
// Waits for the program to end; status is its exit status (128+n for a
// signal), as the shell around it saw it. False after timeout_ms.
bool tmux_wait_exit(TmuxSession& s, int& status, int timeout_ms = 20000);
// The process id of the program (not of the shell around it).
int tmux_program_pid(TmuxSession& s);
// A tmux command on this server, e.g. {"resize-window", "-x", "60"}; its output.
std::string tmux_command(TmuxSession& s, const std::vector<std::string>& args,
                         int* status = nullptr);
// What tmux shows for format in the pane, line end included: "#{alternate_on}"
// gives "0\n" or "1\n".
std::string tmux_display(TmuxSession& s, const std::string& format);
