// The whole series of an account read into memory, oldest file first,
// without changing a byte on disk.
#pragma once
#include <string>
#include <vector>

#include "register/register.h"

// One file of the series as loaded.
struct SeriesFile {
    std::string name;  // "checking.001", ..., "checking.act"
    bool active;       // the active file, whose last row is the new-entry row
    Register data;     // header and slots 0..last_row
    // Slots 1..transactions_end-1 are transactions; row 0 is the opening or carry-over row.
    int transactions_end;
    int last_row;  // entry_count + active - 1
};

// An account: its directory and every file of its series, oldest first.
struct AccountSeries {
    std::string dir;  // the account directory as given
    std::vector<SeriesFile> files;
};

// Reads checking.act in dir and the closed files before it through their
// prev_file links. Only names of the series are followed. 0, or EXIT_REFUSED
// (EXIT_NOT_A_SERIES_FILE for a file larger than any account file can be)
// with a one-line message in error. Each file is read into its own register.
int read_account_series(const std::string& dir, AccountSeries& out, std::string& error);

// dir joined with a file name ("." gives the name alone).
std::string account_path(const std::string& dir, const std::string& name);
