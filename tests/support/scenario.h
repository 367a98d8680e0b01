// Runs the whole program headless in a child process, in a temporary
// directory holding the given account files, with a key script and an
// optional fixed clock; returns what a user would be left with.
#pragma once
#include <map>
#include <string>
#include <vector>

struct Scenario {
    std::map<std::string, std::string> files;  // name -> bytes, written before the start
    std::vector<int> keys;                     // see keys_from
    std::string script;                        // keys_from text, used when keys is empty
    std::string date;                          // "mm/dd/yy"; empty: the system clock
    std::string time;                          // "hh:mm:ss"
    int timeout_seconds = 20;                  // the child is killed after this
    // What the child runs on the headless console, in the directory; it
    // ends the process itself. nullptr: the register (run_program).
    void (*program)() = nullptr;
};

struct ScenarioResult {
    bool exited = false;  // false when the child died by a signal or left no screen
    int exit_status = -1;
    std::string screen;              // 25 rows of 80 code page 437 bytes, joined with '\n'
    std::vector<std::string> attrs;  // 25 rows of 80 attribute bytes
    std::map<std::string, std::string> files;  // every file left in the directory
    std::string error_output;                  // what the child wrote to standard error
    std::string script;                        // the key script, when given as text

    // Row r (1..25), as stored or with box bytes shown as ASCII.
    std::string row(int r) const;
    std::string ascii_row(int r) const;
    std::string ascii_screen() const;
    // Columns from..to (1-based, inclusive) of row r, ASCII.
    std::string cells(int r, int from, int to) const;
    unsigned attr(int r, int c) const;
    bool highlighted(int r, int c) const { return attr(r, c) == 0x70; }
};

ScenarioResult run_scenario(const Scenario& scenario);

// The screen compared with tests/scenario/screens/NAME.txt: a line naming
// the key script that made it, then the 25 rows with box bytes as ASCII.
// With TALVENO_WRITE_SCREENS set the screen seen is written there instead,
// to be read over by eye before it is committed.
void expect_screen(const ScenarioResult& result, const std::string& name);

// Text plus named keys: "125.50{ENTER}{DOWN}". Names: ENTER, ESC, BS,
// CTRLBS, LF, SPACE, and the extended keys UP, DOWN, LEFT, RIGHT, HOME,
// END, PGUP, PGDN, INS, DEL, F9, F10, ALTD (each 0 then its scan code).
// Keys come one at a time, as a person types them: none is waiting while
// the program works on the one before (nothing is dropped as typeahead).
std::vector<int> keys_from(const std::string& script);

// The same ASCII stand-ins for box bytes as the headless screen dump.
std::string ascii_of(const std::string& cp437);

// One row of an account file for tests; totals and balances are derived.
struct FileRow {
    char mark;
    unsigned number;
    char sign;
    unsigned long dollars;
    unsigned cents;
    std::string comment = "";
};

// The bytes of an account file holding rows (slot 0 first). In the active
// file the last row is the new-entry row. In a later file of the series
// (prev_file not "checking.act") row 0's amount is taken as the carried
// total and balance and written as +0.00.
std::string account_file_text(const std::vector<FileRow>& rows, bool active,
                              const std::string& prev_file = "checking.act",
                              const std::string& next_file = "checking.act",
                              const std::string& date = "06/15/90",
                              const std::string& time = "14:30:00");

// load_as as the program opens a file: a version-1 file asks the conversion
// question.
void open_as(const char* name);

// The whole program on these files and keys, its clock standing at
// 06/16/90 09:05:07, a day after the files' own save date.
ScenarioResult run_files_and_keys(const std::map<std::string, std::string>& files,
                                  const std::string& keys);

// An account file's two header lines, then rows (entry lines as the file
// holds them).
std::string file_with_header(const char* prev, const char* next, unsigned count,
                             const std::string& rows, const char* date = "06/15/90",
                             const char* time = "14:30:00");
