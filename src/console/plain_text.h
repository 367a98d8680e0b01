// The one sanitizer of text that comes from outside the program: a file's
// path, an account file's name, a comment, a field of a bank statement.
// Such text may hold control bytes that a terminal obeys (escape sequences
// that retitle or clear it, or print a line the program never wrote), so
// every such text is shown through plain_text, in reports and in messages
// alike, on a prompt line or on a stream. (Cells and fatal messages show
// control bytes as their code page 437 glyphs, which the terminal backend
// draws as such.)
#pragma once
#include <string>

// Where the text is shown.
enum PlainTextFor {
    // A terminal stream (standard output or error): valid UTF-8 without C0,
    // DEL or C1 control characters; every other byte is '?'.
    PLAIN_FOR_STREAM,
    // A cell of the 80x25 grid, which shows each byte as its code page 437
    // glyph: only the bytes below a blank, which the console would act on
    // (line end, backspace), are '?'.
    PLAIN_FOR_GRID,
};

// text with every byte that is not shown as itself replaced by '?'. With
// keep_line_ends, '\n' stays (a message of several lines).
std::string plain_text(const std::string& text, PlainTextFor where = PLAIN_FOR_STREAM,
                       bool keep_line_ends = false);
