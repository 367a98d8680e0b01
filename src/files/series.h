// The series of files: moving on after a row, and continuing a full file.
#pragma once

constexpr int FILE_FULL_CONTINUE = 100;

int advance_entry(int& current_index);
bool ask_file_full();
void continue_in_new_file();
// file_number of the next file to close, from the active file's prev_file.
int next_file_number();
