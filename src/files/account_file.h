// The text layout of an account file: reading it into the Register and
// writing the Register back.
#pragma once
#include <cstdio>
#include <string>

#include "console/exit_status.h"
#include "register/register.h"

// The bytes of an account file: a regular file of at most 1 MiB, read whole.
// for_update opens it for writing too, so that a file this user cannot write
// is refused before it is shown. 0, EXIT_CANNOT_OPEN_ACCOUNT (errno set), or
// EXIT_NOT_A_SERIES_FILE for a file larger than any account file can be.
int read_account_bytes(const char* name, std::string& out, bool for_update);

// What load_account_file found in a file it could read.
constexpr int LOAD_OK = 0;
constexpr int LOAD_VERSION1 = 1;  // version-1 text: converted or declined by the caller

// Reads the named file into the Register. Version-1 text under the active
// file's name is not read past its header: the result is LOAD_VERSION1, and
// version1_entries (when given) receives the text after the two header lines,
// for convert_version1_file. Every other failure ends the process.
int load_account_file(const char* name, std::string* version1_entries = nullptr);

// parse_account_text's result for version-1 text: not an exit status, but
// a file for the conversion (or a refusal, where none may be converted).
constexpr int PARSE_VERSION1_TEXT = -1;

// Parses the bytes of an account file into the Register (no conversion,
// no process exit). Returns 0 on success, the exit status the loader would
// end with (31, 21, 32), or PARSE_VERSION1_TEXT after the header of a
// version-1 file. rest_offset receives where the entry lines start.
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
