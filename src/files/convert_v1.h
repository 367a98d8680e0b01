// Splitting a version-1 account file into a series of version-2 files.
#pragma once
#include <string>

char ask_convert_version1();
// entries_text: the version-1 file after its two header lines; reg.entry_count
// holds the count read from line 2.
void convert_version1_file(const std::string& entries_text, const char* name);
