/*
 * Supplies damaged account files for tests of loading: a fixed table with the outcome expected for
 * each, and a mutator that spoils a good text at random. A table row that must be refused carries
 * an exit status and a message, while one that must load carries status 0 and a check. The checks
 * read the global reg, so they mean something only after the load has filled it, in the same
 * process. They report through require, which ends that process. Mutated texts come with no
 * expected outcome.
 */
#include "support/bad_files.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "files/account_file.h"
#include "register/register.h"
#include "support/test_support.h"

// Every refused row of the table expects this one message, so only the exit status tells which
// part of the file was found bad.
const char* const SPURIOUS_ACCOUNT =
    "Spurious file checking.act exists, please delete and start over.";

// Ends the process with status 90 at the first check that fails. _exit runs no exit handlers and
// flushes no stdio buffers; the message still gets out because stderr is unbuffered.
void require(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "not as expected: %s\n", what);
        _exit(90);
    }
}

ChildEnd run_load_child(const std::function<void()>& body) {
    return run_child(body, 5, true);
}

namespace {

const std::string LINE1 = "2.00  checking.act  checking.act \r\n";
const std::string OPENING =
    entry_text('O', 0, "\"+\"500.0", "\"+\"500.0", "\"+\"500.0", std::string(19, ' '));
const std::string NEW_ROW =
    entry_text(' ', 101, "\"-\"0.0", "\"+\"500.0", "\"+\"500.0", std::string(19, ' '));
const std::string BLANKS(19, ' ');
// More digits than any field holds, before and after the point.
const char* const WIDE = "\"+\"99999999999999999999.99999999";

// Takes all 19 bytes by count, so a NUL or control byte inside the comment is compared too instead
// of ending the string early.
std::string comment_of(int slot) {
    return std::string(reg.slots[slot].comment, 19);
}

// An array and not a pointer, so that sizeof counts the bytes past the embedded NULs; the user
// takes off 1 for the terminating NUL.
const char NUL_HEADER[] = "2.\0\0  check\0ng.act  x\r\n   0   0\0/15/90   1\r\n";

}  // namespace

std::vector<BadFile> bad_files() {
    // The literal is split after \x9b because a hex escape takes in every hex digit that follows,
    // and the 1 would become part of it. The bytes come to exactly 19, the width that comment_of
    // reads back.
    std::string control_comment =
        "tab\there\x1b[2J\a\x7f\x9b"
        "1m\x01\x02";
    control_comment.resize(19, '.');
    // Exactly 19 bytes with no padding step; another length would make the comparison with
    // comment_of fail.
    std::string high_comment = "caf\xe9 \xc9\xcd\xbb \xff\xfe\x80\x81\x9f\xa0\xb0\xdb\xfd!";
    // The explicit length 9 keeps the bytes after the first NUL, where a plain literal would stop
    // at "ab".
    std::string nul_comment("ab\0cd\0\0ef", 9);
    nul_comment.resize(19, ' ');
    std::string long_tail(200000, 'A');

    // Each row holds a description, the bytes of the file, the exit status, the message and the
    // check. The checks that need a local comment capture a copy, since they run after this
    // function has returned.
    return {
        {"an empty file", "", EXIT_BAD_FIRST_HEADER_LINE, SPURIOUS_ACCOUNT, nullptr},
        {"only white space", " \r\n\t \r\n\r\n", EXIT_BAD_FIRST_HEADER_LINE, SPURIOUS_ACCOUNT,
         nullptr},
        {"line 1 alone", LINE1, EXIT_BAD_SECOND_HEADER_LINE, SPURIOUS_ACCOUNT, nullptr},
        {"line 1 and blanks", LINE1 + "    \r\n", EXIT_BAD_SECOND_HEADER_LINE, SPURIOUS_ACCOUNT,
         nullptr},
        {"header only", LINE1 + "   1   06/15/90   14:30:00\r\n", 0, nullptr,
         [] { require(reg.entry_count == 1 && reg.slots[0].amount.sign == '+', "defaults kept"); }},
        {"a count far beyond the slots", LINE1 + "9999   06/15/90   14:30:00\r\n" + OPENING,
         EXIT_NOT_A_SERIES_FILE, SPURIOUS_ACCOUNT, nullptr},
        {"a count one beyond the slots", LINE1 + " 502   06/15/90   14:30:00\r\n" + OPENING,
         EXIT_NOT_A_SERIES_FILE, SPURIOUS_ACCOUNT, nullptr},
        {"a negative count", LINE1 + "  -1   06/15/90   14:30:00\r\n" + OPENING,
         EXIT_NOT_A_SERIES_FILE, SPURIOUS_ACCOUNT, nullptr},
        {"a count one beyond a file", LINE1 + " 501   06/15/90   14:30:00\r\n" + OPENING,
         EXIT_NOT_A_SERIES_FILE, SPURIOUS_ACCOUNT, nullptr},
        {"a full active file", LINE1 + " 500   06/15/90   14:30:00\r\n" + OPENING, 0, nullptr,
         [] {
             // The count is the index of the new-entry row: 500 means entries in slots 0 to 499
             // and the new-entry row in slot 500. The text holds only the opening row, so rows
             // missing at the end must not stop the load.
             require(reg.entry_count == 500 && last_row() == 500, "500 rows and a new-entry row");
         }},
        {"a count that is not a number", LINE1 + "  x2   06/15/90   14:30:00\r\n" + OPENING,
         EXIT_BAD_SECOND_HEADER_LINE, SPURIOUS_ACCOUNT, nullptr},
        {"a count run into the next field", LINE1 + "   2x06/15/90   14:30:00\r\n" + OPENING,
         EXIT_BAD_SECOND_HEADER_LINE, SPURIOUS_ACCOUNT, nullptr},
        {"a file name run into the next field",
         "2.00  checking.actXYZ  checking.act \r\n   1   06/15/90   14:30:00\r\n" + OPENING +
             NEW_ROW,
         EXIT_BAD_FIRST_HEADER_LINE, SPURIOUS_ACCOUNT, nullptr},
        {"a file name not of the series",
         "2.00         notes  checking.act \r\n   1   06/15/90   14:30:00\r\n" + OPENING + NEW_ROW,
         EXIT_BAD_FIRST_HEADER_LINE, SPURIOUS_ACCOUNT, nullptr},
        {"binary garbage", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\x01\0", 20),
         EXIT_BAD_FIRST_HEADER_LINE, SPURIOUS_ACCOUNT, nullptr},
        {"a line cut inside an amount",
         LINE1 + "   1   06/15/90   14:30:00\r\n" + OPENING + "\" \"101  \"-\"12", 0, nullptr,
         [] {
             // The text ends right after the digits 12, with no point, cents or closing fields.
             require(reg.slots[1].number == 101 && reg.slots[1].amount.dollars == 12,
                     "what was there is read");
             // Fields the reader never reached must keep the values they had before the line was
             // read.
             require(reg.slots[1].amount.cents == 0 && reg.slots[1].total.sign == '+',
                     "the rest as before");
         }},
        {"a line cut inside a comment",
         LINE1 + "   0   06/15/90   14:30:00\r\n\"O\"0  \"+\"5.0  \"+\"5.0  \"+\"5.0  \"abc", 0,
         nullptr,
         [] { require(std::strcmp(reg.slots[0].comment, "abc") == 0, "the comment read so far"); }},
        {"control characters in a comment",
         LINE1 + "   1   06/15/90   14:30:00\r\n" + OPENING +
             entry_text(' ', 101, "\"-\"1.0", "\"+\"499.0", "\"+\"500.0", control_comment),
         0, nullptr,
         [control_comment] { require(comment_of(1) == control_comment, "kept byte for byte"); }},
        {"bytes above 127 in a comment",
         LINE1 + "   1   06/15/90   14:30:00\r\n" + OPENING +
             entry_text(' ', 101, "\"-\"1.0", "\"+\"499.0", "\"+\"500.0", high_comment),
         0, nullptr,
         [high_comment] { require(comment_of(1) == high_comment, "kept byte for byte"); }},
        {"NUL bytes in a comment",
         LINE1 + "   2   06/15/90   14:30:00\r\n" + OPENING +
             entry_text(' ', 101, "\"-\"1.0", "\"+\"499.0", "\"+\"500.0", nul_comment) + NEW_ROW,
         0, nullptr,
         [] {
             // Slot 2 gets its 101 from the line after the NULs, which shows that the reader did
             // not lose its place. strcmp looks only as far as the first NUL, so the bytes after
             // "ab" are not checked here.
             require(reg.slots[2].number == 101 && std::strcmp(reg.slots[1].comment, "ab") == 0,
                     "line kept");
         }},
        {"NUL bytes in the header", std::string(NUL_HEADER, sizeof NUL_HEADER - 1) + OPENING,
         EXIT_BAD_FIRST_HEADER_LINE, SPURIOUS_ACCOUNT, nullptr},
        {"huge numbers",
         LINE1 + "   0   06/15/90   14:30:00\r\n" +
             entry_text('Z', 99999, "\"?\"99999999999999.99999", "\"+\"4294967296.100",
                        "\"-\"18446744073709551617.0", std::string(19, 'x')),
         0, nullptr,
         [] {
             // The total is given as 4294967296, which is 2 to the 32nd, so a 32-bit field keeps
             // 0.
             require(reg.slots[0].mark == 'Z' && reg.slots[0].total.dollars == 0,
                     "kept to the field width");
         }},
        {"a line end of CR alone",
         "2.00  checking.act  checking.act \r   0   06/15/90   14:30:00\r" +
             std::string("\"O\"0  \"+\"5.0  \"+\"5.0  \"+\"5.0  \"") + std::string(19, ' ') +
             "\" \r",
         0, nullptr, [] { require(reg.slots[0].amount.dollars == 5, "read"); }},
        {"200000 bytes on one line", LINE1 + "   1   06/15/90   14:30:00\r\n" + long_tail, 0,
         nullptr, [] { require(reg.entry_count == 1, "loads"); }},
        {"figures wider than every field",
         LINE1 + "   1   06/15/90   14:30:00\r\n" + entry_text('O', 0, WIDE, WIDE, WIDE, BLANKS) +
             entry_text(' ', 101, WIDE, WIDE, WIDE, BLANKS),
         0, nullptr,
         [] {
             const Money& m = reg.slots[1].total;
             // Twenty nines leave 1661992959 modulo 2 to the 32nd, and the eight nines after the
             // point leave 57599 modulo 65536 (99999999 - 1525 * 65536).
             require(m.sign == '+' && m.dollars == 1661992959u && m.cents == 57599,
                     "kept modulo the field widths");
         }},
    };
}

namespace {

// The first point from at (or before it) gets up to 30 digits on each side:
// a figure wider than any field.
void widen_figure(std::string& text, size_t at, std::mt19937& rng) {
    // Looks forward first, then back from the same place; a text without a point is left as it is.
    size_t point = text.find('.', at);
    if (point == std::string::npos) point = text.rfind('.', at);
    if (point == std::string::npos) return;
    auto digits = [&rng] {
        std::string run(1 + rng() % 30, '0');
        for (char& c : run) c = static_cast<char>('0' + rng() % 10);
        return run;
    };
    // The digits after the point go in first, because those put before it would shift the point
    // and make this index stale. With runs 77 and 88, "500.0" becomes "50088.770".
    text.insert(point + 1, digits());
    text.insert(point, digits());
}

}  // namespace

// Makes 1 to 6 random edits on its own copy of the text, each working on the result of the one
// before. The caller's generator moves on, so successive calls give different damage.
std::string mutated_account_text(std::string text, std::mt19937& rng) {
    int edits = 1 + static_cast<int>(rng() % 6);
    // An edit can leave nothing, and the next position would then be taken modulo zero, so the
    // loop stops at an empty text.
    for (int e = 0; e < edits && !text.empty(); ++e) {
        size_t at = rng() % text.size();
        // clang-format off
        switch (rng() % 6) {
            case 0: text[at] = static_cast<char>(rng() % 256); break;
            case 1: text.insert(at, 1 + rng() % 40, static_cast<char>(rng() % 256)); break;
            // A run that reaches past the end is cut there by erase, so no length check is needed.
            case 2: text.erase(at, 1 + rng() % 30); break;
            // Cuts the file short at this point; position 0 empties it.
            case 3: text.resize(at); break;
            // Goes up to 69999, so some numbers are beyond the 65535 that 16 bits can hold.
            case 4: text.insert(at, std::to_string(rng() % 70000)); break;
            default: widen_figure(text, at, rng); break;
        }
        // clang-format on
    }
    return text;
}
