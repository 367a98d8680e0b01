// Splitting a version-1 account file into a series of version-2 files.
#pragma once
#include <string>

// The numbered names run to "checking.999".
constexpr unsigned long CONVERT_MAX_FILES = 999;
// Each file of the series takes up to this many version-1 entries (slots 1..499).
constexpr unsigned long CONVERT_ENTRIES_PER_FILE = 499;

// entries_text: the version-1 file after its two header lines; reg.entry_count
// holds the count read from line 2. Writes the series, the version-1 file
// ending up as "act_prev.old"; the Register then holds "checking.act".
void convert_version1_file(const std::string& entries_text, const char* name);

// The same with the count n given directly, for counts beyond what line 2
// can carry (benchmarks, tests). A series of more than CONVERT_MAX_FILES
// files is refused before anything is written.
void convert_version1_entries(const std::string& entries_text, const char* name, unsigned long n);

// How many files entries 0..n become.
unsigned long version1_file_count(unsigned long n);
