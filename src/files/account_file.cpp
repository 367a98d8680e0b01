#include "files/account_file.h"

#include <fcntl.h>

#include <cstdarg>
#include <cstdint>
#include <cstring>

#include "console/console.h"
#include "files/active_file.h"
#include "files/file_names.h"
#include "files/read_file.h"
#include "files/transaction.h"  // MAX_ACCOUNT_FILE_BYTES

namespace {

// White space as formatted input knows it in the C locale; CR is one, so
// CR LF and lone LF line ends read alike.
bool is_space(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

int peek(TextScanner& in) {
    if (in.pos >= in.text->size()) {
        in.eof_met = true;
        return -1;
    }
    return static_cast<unsigned char>((*in.text)[in.pos]);
}

void skip_space(TextScanner& in) {
    const char* text = in.text->data();
    const size_t size = in.text->size();
    size_t pos = in.pos;
    while (pos < size && is_space(static_cast<unsigned char>(text[pos]))) ++pos;
    in.pos = pos;
    if (pos >= size) in.eof_met = true;
}

bool match(TextScanner& in, char want) {
    if (peek(in) != static_cast<unsigned char>(want)) return false;
    ++in.pos;
    return true;
}

bool read_char(TextScanner& in, char& out) {
    int c = peek(in);
    if (c < 0) return false;
    out = static_cast<char>(c);
    ++in.pos;
    return true;
}

// A blank-delimited word of at most width characters into out[width + 1].
bool read_word(TextScanner& in, char* out, size_t width) {
    skip_space(in);
    if (peek(in) < 0) return false;
    size_t n = 0;
    for (int c = peek(in); n < width && c >= 0 && !is_space(c); c = peek(in)) {
        // A NUL would end the word in memory and be written back as blanks,
        // which the next load skips, shifting every later header field.
        out[n++] = c == 0 ? '?' : static_cast<char>(c);
        ++in.pos;
    }
    out[n] = '\0';
    return true;
}

enum ReadResult { READ_END = -1, READ_MISMATCH = 0, READ_OK = 1 };

// An unsigned decimal, optionally signed, of at most width characters
// (0: no limit). A number longer than its field is kept modulo the field's
// width (2^bits), as a conversion into a field of that width stores it; all
// its digits are consumed, so the next field starts after them.
ReadResult read_unsigned(TextScanner& in, uint32_t& out, int bits, size_t width) {
    skip_space(in);
    const char* text = in.text->data();
    const size_t size = in.text->size();
    size_t pos = in.pos;
    if (pos >= size) return READ_END;
    // Width 0 is no limit.
    const size_t end_of_field = width == 0 ? SIZE_MAX : pos + width;
    bool negative = false;
    if (text[pos] == '+' || text[pos] == '-') {
        negative = text[pos] == '-';
        ++pos;
    }
    // Arithmetic modulo 2^32 keeps every lower width's remainder too.
    uint32_t value = 0;
    const size_t first_digit = pos;
    while (pos < end_of_field) {
        if (pos >= size) {
            in.eof_met = true;
            break;
        }
        unsigned d = static_cast<unsigned char>(text[pos]) - static_cast<unsigned>('0');
        if (d > 9) break;
        value = value * 10u + d;
        ++pos;
    }
    in.pos = pos;
    if (pos == first_digit) return READ_MISMATCH;
    if (negative) value = 0u - value;
    if (bits < 32) value &= (1u << bits) - 1u;
    out = value;
    return READ_OK;
}

bool read_u16(TextScanner& in, uint16_t& field, size_t width = 0) {
    uint32_t v = 0;
    if (read_unsigned(in, v, 16, width) != READ_OK) return false;
    field = static_cast<uint16_t>(v);
    return true;
}

// "X"dollars.cents, then white space.
void scan_money(TextScanner& in, Money& m) {
    uint32_t dollars = 0;
    if (!match(in, '"') || !read_char(in, m.sign) || !match(in, '"')) return;
    if (read_unsigned(in, dollars, 32, 0) != READ_OK) return;
    m.dollars = dollars;
    if (!match(in, '.') || !read_u16(in, m.cents)) return;
    skip_space(in);
}

void scan_comment(TextScanner& in, char* comment, int width) {
    if (!match(in, '"')) return;
    if (peek(in) < 0) return;
    size_t available = in.text->size() - in.pos;
    size_t n = available < static_cast<size_t>(width) ? available : static_cast<size_t>(width);
    std::memcpy(comment, in.text->data() + in.pos, n);
    comment[n] = '\0';
    in.pos += n;
    if (n < static_cast<size_t>(width)) {
        in.eof_met = true;
        return;
    }
    if (!match(in, '"')) return;
    skip_space(in);
}

// An entry line in the shape the format writes, read in one pass into the
// same fields as the reading field by field below would give; false, with
// nothing changed, for any other shape (signs, blanks inside a field, a line
// cut short), which is then read field by field. A long series reads
// hundreds of thousands of fields at each save.
bool scan_written_line(TextScanner& in, Entry& slot, size_t comment_width) {
    const char* const begin = in.text->data();
    const char* const end = begin + in.text->size();
    const char* p = begin + in.pos;
    auto quoted_char = [&](char& out) {
        if (end - p < 3 || p[0] != '"' || p[2] != '"') return false;
        out = p[1];
        p += 3;
        return true;
    };
    // Modulo 2^32, as the field-by-field reading keeps an overlong number.
    // The string's terminating NUL, neither a digit nor a blank, ends both
    // loops at the end of the text without a test of their own.
    auto digits = [&](uint32_t& out) {
        uint32_t value = 0;
        const char* first = p;
        for (unsigned d; (d = static_cast<unsigned char>(*p) - 48u) <= 9; ++p)
            value = value * 10u + d;
        out = value;
        return p != first;
    };
    auto blanks = [&] {
        while (is_space(static_cast<unsigned char>(*p))) ++p;
    };
    Entry e = slot;
    uint32_t number = 0;
    if (!quoted_char(e.mark) || !digits(number)) return false;
    blanks();
    for (Money* m : {&e.amount, &e.total, &e.balance}) {
        uint32_t dollars = 0;
        uint32_t cents = 0;
        if (!quoted_char(m->sign) || !digits(dollars) || p >= end || *p != '.') return false;
        ++p;
        if (!digits(cents)) return false;
        m->dollars = dollars;
        m->cents = static_cast<uint16_t>(cents & 0xFFFFu);
        blanks();
    }
    if (static_cast<size_t>(end - p) < comment_width + 2 || p[0] != '"' ||
        p[comment_width + 1] != '"')
        return false;
    std::memcpy(e.comment, p + 1, comment_width);
    e.comment[comment_width] = '\0';
    p += comment_width + 2;
    blanks();
    e.number = static_cast<uint16_t>(number & 0xFFFFu);
    slot = e;
    in.pos = static_cast<size_t>(p - begin);
    if (p >= end) in.eof_met = true;
    return true;
}

int clamped_comment_width(int width) {
    if (width < 1) return 1;
    return width > static_cast<int>(sizeof Entry::comment) - 1
               ? static_cast<int>(sizeof Entry::comment) - 1
               : width;
}

}  // namespace

void scan_entry_line(TextScanner& in, Entry& slot, int comment_width) {
    comment_width = clamped_comment_width(comment_width);
    if (!scan_written_line(in, slot, static_cast<size_t>(comment_width)))
        scan_entry_fields(in, slot, comment_width);
}

void scan_entry_fields(TextScanner& in, Entry& slot, int comment_width) {
    comment_width = clamped_comment_width(comment_width);
    if (match(in, '"') && read_char(in, slot.mark) && match(in, '"') && read_u16(in, slot.number))
        skip_space(in);
    scan_money(in, slot.amount);
    scan_money(in, slot.total);
    scan_money(in, slot.balance);
    scan_comment(in, slot.comment, comment_width);
}

int parse_account_text(Register& r, const std::string& text, size_t* rest_offset) {
    TextScanner in{&text, 0, false};
    if (!read_word(in, r.version, 4)) return EXIT_BAD_FIRST_HEADER_LINE;
    if (read_word(in, r.prev_file, 12) && read_word(in, r.next_file, 12)) skip_space(in);

    uint32_t count = 0;
    ReadResult got = read_unsigned(in, count, 16, 4);
    if (got == READ_END) return EXIT_BAD_SECOND_HEADER_LINE;
    // A count ends at white space: more digits make a count no file holds,
    // anything else leaves no count at all.
    int count_status = got == READ_OK ? 0 : EXIT_BAD_SECOND_HEADER_LINE;
    if (got == READ_OK && peek(in) >= 0 && !is_space(peek(in)))
        count_status = peek(in) >= '0' && peek(in) <= '9' ? EXIT_NOT_A_SERIES_FILE
                                                          : EXIT_BAD_SECOND_HEADER_LINE;
    if (got == READ_OK) {
        r.entry_count = static_cast<uint16_t>(count);
        if (read_word(in, r.last_date, 8) && read_word(in, r.last_time, 8)) skip_space(in);
    }
    if (rest_offset) *rest_offset = in.pos;
    const bool version1 = r.version[0] == '1';
    // A damaged header is not an empty account: names that are no names of
    // the series (a name run into the next field, say) leave every later
    // field out of place, and a count that is not a number reads as none.
    // The names of a version-1 file are replaced by its conversion.
    if (!version1 && (!is_series_name(r.prev_file) || !is_series_name(r.next_file)))
        return EXIT_BAD_FIRST_HEADER_LINE;
    if (count_status != 0) return count_status;
    if (version1) return PARSE_VERSION1_TEXT;

    // A file holds slots 0 to 499; an active file of 500 (its new-entry row
    // beyond them) is full. A file that claims more is not ours to guess at.
    if (r.entry_count > FILE_CAPACITY) return EXIT_NOT_A_SERIES_FILE;

    for (int i = 0; i <= r.entry_count && i < ENTRY_SLOTS; ++i) {
        if (in.eof_met) break;
        scan_entry_line(in, r.slots[i], 19);
    }
    return 0;
}

int parse_account_text(const std::string& text, size_t* rest_offset) {
    return parse_account_text(reg, text, rest_offset);
}

// Only a regular file is an account file: a pipe or a device would be read
// until it ends, which may be never.
int read_account_bytes(const char* name, std::string& out, bool for_update) {
    ReadFileOptions how;
    how.access = for_update ? O_RDWR : O_RDONLY;
    how.limit = MAX_ACCOUNT_FILE_BYTES;
    // checking.act is the file this run opened, wherever its link leads now.
    int status = read_whole_file(account_file_path(name).c_str(), out, how);
    if (status == READ_FILE_OK) return 0;
    return status == READ_FILE_TOO_LARGE ? EXIT_NOT_A_SERIES_FILE : EXIT_CANNOT_OPEN_ACCOUNT;
}

namespace {

int load_file(const char* name, std::string* version1_entries) {
    std::string text;
    int read_status = read_account_bytes(name, text, true);
    if (read_status == EXIT_NOT_A_SERIES_FILE) exit_with_status(read_status, name);
    if (read_status != 0) exit_with_status(EXIT_CANNOT_OPEN_ACCOUNT, name);
    size_t rest = 0;
    int status = parse_account_text(text, &rest);
    if (status == 0) return LOAD_OK;
    if (status != PARSE_VERSION1_TEXT) exit_with_status(status, name);
    // A conversion writes the whole series, "checking.act" included, so
    // only the active file itself may be a version-1 account; the same
    // text under a closed file's name would replace the active file.
    if (std::strcmp(name, ACTIVE_FILE_NAME) != 0) exit_with_status(EXIT_NOT_A_SERIES_FILE, name);
    if (version1_entries) *version1_entries = text.substr(rest);
    return LOAD_VERSION1;
}

}  // namespace

int load_account_file(const char* name, std::string* version1_entries) {
    return load_file(name, version1_entries);
}

namespace {

void append_format(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void append_format(std::string& out, const char* format, ...) {
    char line[256];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (n > 0)
        out.append(line,
                   static_cast<size_t>(n) < sizeof line ? static_cast<size_t>(n) : sizeof line - 1);
}

// The entry lines are written straight into a buffer sized for the longest
// line: a save of a long series formats hundreds of thousands of fields.
char* put_unsigned(char* at, uint32_t v) {
    return put_decimal_digits(at, v);
}

// "%c"%lu.%hu followed by two blanks, as the entry line has it.
char* put_money(char* at, const Money& m) {
    *at++ = '"';
    *at++ = m.sign;
    *at++ = '"';
    at = put_unsigned(at, m.dollars);
    *at++ = '.';
    at = put_unsigned(at, m.cents);
    *at++ = ' ';
    *at++ = ' ';
    return at;
}

// The most an entry line takes: a number, three amounts and the comment.
constexpr size_t MAX_ENTRY_LINE = 3 + 5 + 2 + 3 * (3 + 10 + 1 + 5 + 2) + 1 + 19 + 4;

// One entry line; the same bytes as the printf layouts of the format.
char* put_entry(char* at, const Entry& e) {
    *at++ = '"';
    *at++ = e.mark;
    *at++ = '"';
    at = put_unsigned(at, e.number);
    *at++ = ' ';
    *at++ = ' ';
    at = put_money(at, e.amount);
    at = put_money(at, e.total);
    at = put_money(at, e.balance);
    *at++ = '"';
    size_t n = strnlen(e.comment, 19);
    std::memcpy(at, e.comment, n);
    std::memset(at + n, ' ', 19 - n);
    at += 19;
    // The line's end, into a buffer of lines: no terminating NUL belongs here.
    std::memcpy(at, "\" \r\n", 4);  // NOLINT(bugprone-not-null-terminated-result)
    return at + 4;
}

}  // namespace

std::string format_account_text(const Register& r, int last_slot) {
    std::string out;
    int last = last_slot;
    if (last > ENTRY_SLOTS - 1) last = ENTRY_SLOTS - 1;
    // Precisions only bound the reads to the fields' sizes.
    append_format(out, "%4.4s  %12.12s  %12.12s \r\n", r.version, r.prev_file, r.next_file);
    append_format(out, "%4hu   %8.8s   %8.8s\r\n", r.entry_count, r.last_date, r.last_time);
    if (last < 0) return out;
    size_t head = out.size();
    out.resize(head + MAX_ENTRY_LINE * static_cast<size_t>(last + 1));
    char* at = &out[head];
    for (int i = 0; i <= last; ++i) at = put_entry(at, r.slots[i]);
    out.resize(static_cast<size_t>(at - out.data()));
    return out;
}

std::string format_account_text(int last_slot) {
    return format_account_text(reg, last_slot);
}

void mark_saved_rows(Register& r, bool active) {
    int last = last_row(r, active);
    if (last > ENTRY_SLOTS - 1) last = ENTRY_SLOTS - 1;
    for (int i = 0; i <= last; ++i)
        if (r.slots[i].mark != ' ') r.slots[i].mark = 'O';
}

void mark_saved_rows() {
    mark_saved_rows(reg, is_active_file == 1);
}
