// The series of files: stepping past a row, and closing a full active file
// into the series. The questions about it are asked by the program (app/).
#pragma once
#include <string>

// What step_to_next_slot did.
constexpr int STEP_MOVED = 0;      // index moved to the next slot
constexpr int STEP_STAYED = 1;     // the last slot of a closed file: index stays
constexpr int STEP_FILE_FULL = 2;  // the last slot of the active file: the file is full

// Why a full active file cannot be closed now (closing_refusal).
constexpr int CLOSE_ALLOWED = 0;
constexpr int CLOSE_SERIES_FULL = 1;  // the series already ends at checking.999
constexpr int CLOSE_NAME_TAKEN = 2;   // something is already under the next closed name

// Moves index on by one slot; beyond the last slot the process ends (59).
int step_to_next_slot(int& index);
// CLOSE_ALLOWED, or why not; taken_name (when given) receives the name in
// the way for CLOSE_NAME_TAKEN.
int closing_refusal(char taken_name[13]);
// Slot 499 becomes the empty new-entry row again: its amount is dropped and
// the pending check number comes back.
void drop_last_slot_amount();
// Saves the full active file as the next closed file, relinks the closed file
// before it, and saves a new active file that starts with the carry-over and
// a new-entry row, all as one change; the Register then holds the new active
// file. Every refusal is settled (closing_refusal) before this is called.
// A SAVE_ result; on SAVE_FAILED every file and the Register are as before
// (series_refusal says when a link to the closed file before it is broken).
int close_full_file(int current_index);
// file_number of the next file to close, from the active file's prev_file.
int next_file_number();
// The closed file of the highest number in the directory ("checking.NNN")
// into name; false when there is none.
bool last_closed_file_here(char name[13]);
// "checking." and number as three digits; number is at most 999.
void closed_file_name(char out[13], unsigned long number);
// The closed file's text with its next_file pointing at next: line 1 written
// anew, every byte after it kept. False when line 1 cannot be read as the
// loader reads it.
bool relink_account_text(const std::string& text, const char* next, std::string& out);
