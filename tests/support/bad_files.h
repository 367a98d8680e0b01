// Damaged and hostile account files, each with what loading it must give:
// read by the loader's tests and toured through the whole program by the
// scenario tests, so that drawing the first screen meets every one of them.
// In talveno_test_files (support/bad_files.cpp).
#pragma once
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "support/child_run.h"

struct BadFile {
    const char* what;
    std::string bytes;
    int status;                   // 0: loads
    const char* message;          // the refusal's message, or none
    std::function<void()> check;  // for a file that loads, run in a child after the load
    // A header word that starts with a NUL is written as blanks, which the
    // next load skips: such a file cannot keep its layout through a save.
    bool header_survives_save = true;
};

extern const char* const SPURIOUS_ACCOUNT;

// Ends a child with status 90 and a note on standard error when a loaded
// file is not read as it should be.
void require(bool ok, const char* what);
// Runs body in a child as run_child does: one still running after five
// seconds is hung and is killed by its alarm.
ChildEnd run_load_child(const std::function<void()>& body);

std::vector<BadFile> bad_files();

// Text with one to six random edits: a byte changed, a run of one byte
// inserted, bytes erased, the rest cut off, a number inserted, or a figure
// made wider than any field.
std::string mutated_account_text(std::string text, std::mt19937& rng);
