// Saving with backup rotation, and carrying a change through later files.
// Every save is all or nothing: a failure leaves every file as it was.
#pragma once

#include "files/transaction.h"
#include "register/register.h"

// Results of the saves (the values of the write results).
constexpr int SAVE_OK = WRITE_OK;
constexpr int SAVE_FAILED = WRITE_FAILED;            // nothing changed; write_problem says why
constexpr int SAVE_NOT_DURABLE = WRITE_NOT_DURABLE;  // saved, but the disk did not confirm it
constexpr int SAVE_UNFINISHED = WRITE_UNFINISHED;    // partly in place; the next start completes it

// The Register's last_date and last_time become now: the time of this save.
void stamp_save_time();

// Stamps the save time, turns the marks into 'O' and adds the Register's
// text to the change as name, with the backup rotation.
int transaction_add_register(Transaction& t, const char* name);

// Saves the Register as name with the backup rotation. On SAVE_FAILED the
// Register is as it was before the call (marks and save time included).
int save_register_file(const char* name, const char* old_name, const char* bad_name);
// Saves the open file and, for a closed file, every later file of the series
// up to "checking.act", as one change. Afterwards the Register holds the
// active file; on SAVE_FAILED it is as it was before the call. An I/O error
// reading a later file is a failed save like any other; so is a broken
// series (series_refusal says why). A closed file without any check number
// hands on none: the later files keep their numbers.
int save_series(const char* name, const char* old_name, const char* bad_name);

// Why the last SAVE_FAILED was the series' own refusal, not the disk's: a
// later file missing or not of the series (66), a damaged later file (21,
// 31, 32), or a total a later file would carry past the largest figure (16).
// Nothing is written then either. status is what a run that cannot go on
// ends with; 0 when the disk refused the save.
struct SeriesRefusal {
    int status;
    const char* message;  // the message of that end, "%s" the file
    const char* reason;   // the same in a few words, for the prompt line
};
extern SeriesRefusal series_refusal;
// Sets series_refusal and write_problem.file (name) for a refusal.
void refuse_series_save(int status, const char* message, const char* reason, const char* name);

// Ends the process with status 16 and the message for a save's result other
// than SAVE_OK: unfinished_message (a "%s" for the file) says what the next
// start will finish (nullptr: the save's own). Returns on SAVE_OK.
void end_on_save_failure(int result, const char* unfinished_message = nullptr);

// What a closed file hands on to the next file of the series: the number of
// its last check, and the total and balance of its last row.
struct CarryOver {
    uint16_t number;
    Money total;
    Money balance;
};
// The carry-over of the Register, a closed file; false when no row of it
// has a check number (out.number is then 0, "no number").
bool carry_over_of_register(CarryOver& out);
// Row 0 of the Register, the next file, takes the carry-over; the totals,
// balances and check numbers after it follow (with number 0, the numbers
// stay as they are: there is none to continue from).
void take_carry_over(const CarryOver& carry);

// Writes bytes to path through a temporary file in the same directory,
// fsynced before it is renamed into place. Returns false (errno set) on any
// failure, leaving path untouched.
bool write_file_durably(const char* path, const char* data, unsigned long size);
// True when name leads to something on the disk (a link is followed).
bool file_exists(const char* name);
// True when new files can be made and renamed in the directory of name, as
// every save needs (a directory can be read-only while its files are not).
bool account_directory_writable(const char* name);
