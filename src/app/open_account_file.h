// Opening an account file, with the question that converts a version-1 file.
#pragma once

// Reads the named file into the Register; a version-1 file is converted
// into a series after a yes, and a no ends the process (41). Every other
// failure of the file ends the process as load_account_file does.
void open_account_file(const char* name);
