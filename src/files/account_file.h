// The text layout of an account file: reading it into the Register and
// writing the Register back.
#pragma once
#include <cstdio>
#include <string>

#include "register/register.h"

// Exit statuses of the file layer.
constexpr int EXIT_OPEN_FOR_ACCOUNT = 11;
constexpr int EXIT_HEADER_LINE_2 = 21;
constexpr int EXIT_HEADER_LINE_1 = 31;
constexpr int EXIT_TOO_MANY_SLOTS = 32;  // contents no file of the series can hold: a count
                                         // beyond the slots, version-1 text as a closed file
constexpr int EXIT_VERSION1_DECLINED = 41;
constexpr int EXIT_CREATE_NEW_ACCOUNT = 12;
constexpr int EXIT_SAVE_CREATE = 16;
constexpr int EXIT_NEXT_FILE_MISSING = 66;
constexpr int EXIT_NO_CHECK_NUMBER = 67;
constexpr int EXIT_TOO_MANY_RECORDS = 59;
constexpr int EXIT_RELOAD_AFTER_SAVE = 62;

// The bytes of an account file: a regular file of at most 1 MiB, read whole.
// for_update opens it for writing too, so that a file this user cannot write
// is refused before it is shown. 0, EXIT_OPEN_FOR_ACCOUNT (errno set), or
// EXIT_TOO_MANY_SLOTS for a file larger than any account file can be.
int read_account_bytes(const char* name, std::string& out, bool for_update);

// What load_account_file found in a file it could read.
constexpr int LOAD_OK = 0;
constexpr int LOAD_VERSION1 = 1;  // version-1 text: converted or declined by the caller

// Reads the named file into the Register. Version-1 text under the active
// file's name is not read past its header: the result is LOAD_VERSION1, and
// version1_entries (when given) receives the text after the two header lines,
// for convert_version1_file. Every other failure ends the process.
int load_account_file(const char* name, std::string* version1_entries = nullptr);

// Parses the bytes of an account file into the Register (no conversion,
// no process exit). Returns 0 on success or the exit status the loader
// would end with (31, 21, 32); version-1 text returns 41 after the header.
// rest_offset receives where the entry lines start.
int parse_account_text(const std::string& text, size_t* rest_offset);

// Formats the Register as file bytes, slots 0..last_slot (at most the last
// slot there is), marks as they stand.
std::string format_account_text(int last_slot = last_row());

// Turns every non-blank mark of slots 0..last_row into 'O'.
void mark_saved_rows();

// Reads file bytes the way formatted input reads a stream: each directive
// skips white space or matches a character, and a field that cannot be read
// stops the rest of its directive group. eof_met is set once a read tried
// to go past the end.
struct TextScanner {
    const std::string* text;
    size_t pos;
    bool eof_met;
};

// Reads one entry line into slot; fields that cannot be read keep their
// values. comment_width is 19 in this layout, 20 in a version-1 file; the
// comment is stored as the characters read, then a NUL.
void scan_entry_line(TextScanner& in, Entry& slot, int comment_width);
// The same, always field by field: what scan_entry_line does for a line in
// any shape other than the one the format writes, which it reads in one pass.
void scan_entry_fields(TextScanner& in, Entry& slot, int comment_width);
