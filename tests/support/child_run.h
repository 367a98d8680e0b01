// Helpers that run part of a test in a child process, collect how it ended and
// read what it left in the current directory.
#pragma once
#include <functional>
#include <map>
#include <string>
#include <vector>

struct ChildEnd {
    int status;  // exit status, or 1000 + signal
    std::string err;
};

// Runs body in a child with standard error captured. The child's alarm goes
// off after alarm_seconds, so a hung child is killed by SIGALRM. An exception
// escaping body ends the child with status 88; the program has none, so one
// escaping is a fault. With flush_before_exit the child flushes its streams
// before it exits after body.
ChildEnd run_child(const std::function<void()>& body, unsigned alarm_seconds,
                   bool flush_before_exit);

// Runs body in a child process (a death test) until it waits for a key that is
// not there, and returns the screen at that moment: 25 text rows, then 25 rows
// of attributes (two hex digits per cell).
std::vector<std::string> screen_when_keys_run_out(const std::function<void()>& body);
// The same, but only the 25 text rows.
std::vector<std::string> text_when_keys_run_out(const std::function<void()>& body);

// A child that takes something (a lock) and holds it, waiting, until stop()
// or the end of the object. pid is -1 when the child could not be started or
// take (run in the child) returned false.
struct HoldingChild {
    explicit HoldingChild(const std::function<bool()>& take);
    ~HoldingChild();
    HoldingChild(const HoldingChild&) = delete;
    HoldingChild& operator=(const HoldingChild&) = delete;
    void stop();
    int pid = -1;
};

// Name to contents of every file in the current directory.
using Files = std::map<std::string, std::string>;
Files files_here();
