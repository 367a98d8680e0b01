// CSV statements through libcsv: RFC 4180 quoting, comma or semicolon, a
// header row whose columns are known by their usual names.
#include <csv.h>

#include <algorithm>
#include <cstring>

#include "reconcile/statement.h"
#include "reconcile/statement_amount.h"

namespace {

struct Record {
    int line;
    std::vector<std::string> fields;
};

// What the two libcsv callbacks share through their user pointer: on_field fills current,
// on_record files it in records, and parse_records gives it a line number when between_records
// says a new record is about to start.
struct Collector {
    std::vector<Record> records;
    Record current;
    bool between_records;  // the next non-blank line starts a record
};

void on_field(void* data, size_t size, void* user) {
    Collector* c = static_cast<Collector*>(user);
    c->current.fields.emplace_back(data ? static_cast<const char*>(data) : "", data ? size : 0);
}

void on_record(int, void* user) {
    Collector* c = static_cast<Collector*>(user);
    c->records.push_back(c->current);
    c->current.fields.clear();
    c->between_records = true;
}

bool blank_line(const std::string& text, size_t begin, size_t end) {
    for (size_t i = begin; i < end; ++i)
        if (text[i] != ' ' && text[i] != '\t' && text[i] != '\r' && text[i] != '\n') return false;
    return true;
}

// Feeds the parser one line at a time, so each record knows the line it
// starts on, even after quoted line ends or blank lines.
bool parse_records(const std::string& text, unsigned char delimiter, std::vector<Record>& out,
                   int& bad_line) {
    csv_parser parser;
    // CSV_STRICT makes a misplaced quote an error, and CSV_STRICT_FINI does the same for a quoted
    // field still open at the end of the text, which csv_fini then reports.
    if (csv_init(&parser, CSV_STRICT | CSV_STRICT_FINI | CSV_APPEND_NULL) != 0) return false;
    csv_set_delim(&parser, delimiter);
    Collector c{{}, {0, {}}, true};
    int line = 0;
    size_t pos = 0;
    bool ok = true;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        end = end == std::string::npos ? text.size() : end + 1;
        ++line;
        if (c.between_records && !blank_line(text, pos, end)) {
            c.current.line = line;
            c.between_records = false;
        }
        if (csv_parse(&parser, text.data() + pos, end - pos, on_field, on_record, &c) !=
            end - pos) {
            ok = false;
            bad_line = line;
            break;
        }
        pos = end;
    }
    // Finishes a last record that has no line end, so the callbacks may run once more here. An
    // open quote swallows the rest of the file, so the error names the line its record starts on:
    // 7, say, and not the last line, 200.
    if (ok && csv_fini(&parser, on_field, on_record, &c) != 0) {
        ok = false;
        bad_line = c.between_records ? line : c.current.line;
    }
    csv_free(&parser);
    // Handed over even after an error: find_header looks for a header among the records read
    // before the bad line.
    out = std::move(c.records);
    return ok;
}

std::string lower(std::string s) {
    for (char& ch : s)
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    return s;
}

// Header names of each role, in order of preference.
struct RoleNames {
    const char* role;
    std::vector<const char*> names;
};
// The enum below indexes both this table and the columns arrays, so the two must keep the same
// order. The names are in lower case because find_columns lowers the header before comparing.
const RoleNames ROLES[] = {
    {"date", {"date", "posting date", "transaction date", "posted date"}},
    {"amount", {"amount"}},
    {"debit", {"debit", "withdrawal", "withdrawals", "debits"}},
    {"credit", {"credit", "deposit", "deposits", "credits"}},
    {"check", {"check", "check number", "check #", "check no", "check no.", "num"}},
    {"description", {"description", "payee", "memo", "name"}},
    {"balance", {"balance"}},
};
constexpr int ROLE_COUNT = static_cast<int>(sizeof ROLES / sizeof ROLES[0]);
enum { DATE, AMOUNT, DEBIT, CREDIT, CHECK, DESCRIPTION, BALANCE };

// The column of each role in a header record, -1 when absent.
void find_columns(const Record& header, const CsvOptions& options, int columns[ROLE_COUNT]) {
    std::vector<std::string> names;
    for (const std::string& f : header.fields) names.push_back(lower(trimmed(f)));
    for (int r = 0; r < ROLE_COUNT; ++r) {
        columns[r] = -1;
        // Names given in the options replace the usual ones for that role, so a name the header
        // lacks leaves -1 instead of falling back to another column.
        std::vector<std::string> wanted;
        for (const auto& given : options.columns)
            if (given.first == ROLES[r].role) wanted.push_back(lower(trimmed(given.second)));
        if (wanted.empty())
            for (const char* n : ROLES[r].names) wanted.push_back(n);
        // The order of the names decides, not that of the columns: in a header of Posting Date,
        // Date the date role gets column 1. Of two columns with the same name the left one is
        // taken.
        for (const std::string& w : wanted) {
            auto it = std::find(names.begin(), names.end(), w);
            if (it != names.end()) {
                columns[r] = static_cast<int>(it - names.begin());
                break;
            }
        }
    }
}

// Reads at most max_digits digits and moves pos past them; -1 when there is none. A further digit
// stays unread, where the caller's check for a separator or the end refuses it. The callers' limit
// of 4 keeps v far from overflow.
int read_number(const std::string& s, size_t& pos, size_t max_digits) {
    size_t start = pos;
    int v = 0;
    while (pos < s.size() && pos - start < max_digits && s[pos] >= '0' && s[pos] <= '9')
        v = v * 10 + (s[pos++] - '0');
    return pos == start ? -1 : v;
}

// MM/DD/YYYY, MM/DD/YY or YYYY-MM-DD.
bool parse_statement_date(const std::string& raw, CalendarDate& out) {
    std::string s = trimmed(raw);
    size_t pos = 0;
    // pos starts at 0, so afterwards it is also the count of digits read. With the separator it
    // picks the format: 4 digits and a dash put the year first, 1 or 2 digits and a slash the
    // month.
    int a = read_number(s, pos, 4);
    if (a < 0 || pos >= s.size()) return false;
    CalendarDate d{};
    if (s[pos] == '-' && pos == 4) {
        ++pos;
        d.year = a;
        d.month = read_number(s, pos, 2);
        if (pos >= s.size() || s[pos] != '-') return false;
        ++pos;
        d.day = read_number(s, pos, 2);
    } else if (s[pos] == '/' && pos <= 2) {
        ++pos;
        d.month = a;
        d.day = read_number(s, pos, 2);
        if (pos >= s.size() || s[pos] != '/') return false;
        ++pos;
        size_t year_start = pos;
        int y = read_number(s, pos, 4);
        if (y < 0) return false;
        // The year has 2 or 4 digits: 3/5/24 goes through full_year, 3/5/2024 is taken as written,
        // and 3/5/024 is refused.
        size_t len = pos - year_start;
        if (len == 2)
            d.year = full_year(y);
        else if (len == 4)
            d.year = y;
        else
            return false;
    } else {
        return false;
    }
    // Text left after the date, such as a time of day, refuses the whole field; out is written
    // only on success.
    if (pos != s.size() || !valid_date(d.year, d.month, d.day)) return false;
    out = d;
    return true;
}

std::string where(const std::string& path, int line, const char* field) {
    return path + ":" + std::to_string(line) + ": " + field;
}

std::string column_name(const Record& header, int column) {
    if (column < 0 || static_cast<size_t>(column) >= header.fields.size()) return "(none)";
    return trimmed(header.fields[static_cast<size_t>(column)]);
}

// A role without a column (-1), or a record shorter than the header, reads as an empty field. The
// static string gives the returned reference something that outlives the call.
const std::string& field_of(const Record& r, int column) {
    static const std::string EMPTY;
    if (column < 0 || static_cast<size_t>(column) >= r.fields.size()) return EMPTY;
    return r.fields[static_cast<size_t>(column)];
}

bool all_empty(const Record& r) {
    for (const std::string& f : r.fields)
        if (!trimmed(f).empty()) return false;
    return true;
}

// The header: the first record naming a date column, under the delimiter
// that gives it the most columns. False with parse_error set when the file
// under that delimiter is not well-formed CSV, or with it empty when no
// header was found at all.
bool find_header(const std::string& text, const CsvOptions& options, std::vector<Record>& records,
                 size_t& header_index, int columns[ROLE_COUNT], std::string& parse_error,
                 const std::string& path) {
    // Both delimiters are tried and the wider header wins; on a tie the comma, tried first, stays.
    // Date;Amount;Balance is one field under the comma and names no date column, but gives three
    // columns under the semicolon.
    size_t best_width = 0;
    int best_bad_line = 0;
    int first_bad_line = 0;
    for (unsigned char delimiter :
         {static_cast<unsigned char>(','), static_cast<unsigned char>(';')}) {
        std::vector<Record> recs;
        int bad_line = 0;
        bool parsed = parse_records(text, delimiter, recs, bad_line);
        if (!parsed && first_bad_line == 0) first_bad_line = bad_line;
        for (size_t i = 0; i < recs.size(); ++i) {
            int cols[ROLE_COUNT];
            find_columns(recs[i], options, cols);
            if (cols[DATE] < 0) continue;
            if (recs[i].fields.size() > best_width) {
                best_width = recs[i].fields.size();
                best_bad_line = parsed ? 0 : bad_line;
                records = std::move(recs);
                header_index = i;
                std::memcpy(columns, cols, sizeof cols);
            }
            break;
        }
    }
    // The parse error that counts is the winning delimiter's or, when neither gave a header, the
    // first one met. An error under the losing delimiter alone does not refuse the file.
    int bad = best_width > 0 ? best_bad_line : first_bad_line;
    if (bad != 0) {
        parse_error = where(path, bad,
                            "a quoted field is not closed, or text follows its "
                            "closing quote");
        return false;
    }
    return best_width > 0;
}

// The ending balance: the balance column of the last item by date; among
// items of that date, the newest, by the order the file lists them in.
void csv_ending_balance(Statement& st) {
    const StatementItem* best = nullptr;
    // The first and last items tell the file's direction. Listed 03/31, 03/31, 03/30, the first
    // row is kept; listed the other way round, the last 03/31 row replaces the one before it. A
    // file all of one date counts as oldest first.
    bool newest_first = st.items.size() >= 2 && st.items.front().has_date &&
                        st.items.back().has_date &&
                        compare_dates(st.items.front().date, st.items.back().date) > 0;
    for (const StatementItem& item : st.items) {
        if (!item.has_balance) continue;
        if (best == nullptr) {
            best = &item;
            continue;
        }
        int c = compare_dates(item.date, best->date);
        if (c > 0 || (c == 0 && !newest_first)) best = &item;
    }
    if (best != nullptr) {
        st.has_ending_balance = true;
        st.ending_balance = best->balance;
    }
}

}  // namespace

bool known_column_role(const std::string& role) {
    for (const RoleNames& r : ROLES)
        if (role == r.role) return true;
    return false;
}

// Returns 0, or STATEMENT_BAD with error set at the first thing it cannot read. After a bad row,
// out still holds the items before it, so only a 0 means a whole statement.
int read_csv_statement(const std::string& path, const std::string& file_text,
                       const CsvOptions& options, Statement& out, std::string& error) {
    // The byte-order mark spreadsheets write goes before the parser sees it:
    // before a quoted first field it would be text outside the quotes.
    const std::string bom = "\xEF\xBB\xBF";
    const std::string text = file_text.compare(0, 3, bom) == 0 ? file_text.substr(3) : file_text;
    std::vector<Record> records;
    size_t header_index = 0;
    int columns[ROLE_COUNT];
    std::string parse_error;
    if (!find_header(text, options, records, header_index, columns, parse_error, path)) {
        if (!parse_error.empty())
            error = parse_error;
        else
            error = path +
                    ":1: not a statement this program reads: no OFX, and no CSV header "
                    "row with a Date column (name it with --column date=HEADER)";
        return STATEMENT_BAD;
    }
    const Record& header = records[header_index];
    // A column the user named must exist, or the run would go on without it and say nothing. When
    // a role was given several names, one match is enough.
    for (const auto& given : options.columns) {
        int r = 0;
        while (r < ROLE_COUNT && given.first != ROLES[r].role) ++r;
        if (r < ROLE_COUNT && columns[r] < 0) {
            error = where(path, header.line, "no column \"") + given.second + "\" for --column " +
                    given.first;
            return STATEMENT_BAD;
        }
    }
    // An Amount column takes precedence, and Debit and Credit are then not read. Without it, one
    // of the two is enough.
    bool split = columns[AMOUNT] < 0;
    if (split && columns[DEBIT] < 0 && columns[CREDIT] < 0) {
        error = where(path, header.line,
                      "no Amount column, nor Debit and Credit columns "
                      "(name one with --column amount=HEADER)");
        return STATEMENT_BAD;
    }
    out.path = path;
    out.format = "CSV";
    out.items.clear();
    out.has_ending_balance = false;
    for (size_t i = header_index + 1; i < records.size(); ++i) {
        const Record& r = records[i];
        if (all_empty(r)) continue;
        StatementItem item{};
        item.line = r.line;
        item.has_date = true;
        if (!parse_statement_date(field_of(r, columns[DATE]), item.date)) {
            error = where(path, r.line, "") + column_name(header, columns[DATE]) + ": \"" +
                    trimmed(field_of(r, columns[DATE])) +
                    "\" is not a date (MM/DD/YYYY, "
                    "MM/DD/YY or YYYY-MM-DD)";
            return STATEMENT_BAD;
        }
        auto bad_amount = [&](int column) {
            error = where(path, r.line, "") + column_name(header, column) + ": \"" +
                    trimmed(field_of(r, column)) + "\" is not an amount" +
                    (options.decimal_comma ? "" : " (--decimal-comma reads 1.234,56)");
            return STATEMENT_BAD;
        };
        if (!split) {
            if (!parse_statement_amount(field_of(r, columns[AMOUNT]), options.decimal_comma,
                                        item.amount))
                return bad_amount(columns[AMOUNT]);
        } else {
            std::string debit = trimmed(field_of(r, columns[DEBIT]));
            std::string credit = trimmed(field_of(r, columns[CREDIT]));
            Money d{}, c{};
            bool has_d = !debit.empty(), has_c = !credit.empty();
            if (has_d && !parse_statement_amount(debit, options.decimal_comma, d))
                return bad_amount(columns[DEBIT]);
            if (has_c && !parse_statement_amount(credit, options.decimal_comma, c))
                return bad_amount(columns[CREDIT]);
            // A zero counts like an empty cell, for files that fill the unused column: a debit of
            // 0.00 beside a credit of 50.00 is a credit. Two empty cells or two nonzero amounts
            // are refused.
            bool d_zero = !has_d || (d.dollars == 0 && d.cents == 0);
            bool c_zero = !has_c || (c.dollars == 0 && c.cents == 0);
            if ((!has_d && !has_c) || (!d_zero && !c_zero)) {
                error = where(path, r.line, "") + column_name(header, columns[DEBIT]) + ", " +
                        column_name(header, columns[CREDIT]) +
                        (has_d ? ": an amount in both" : ": an amount in neither");
                return STATEMENT_BAD;
            }
            // A debit leaves the account whichever sign the bank wrote it with.
            if (!d_zero || !has_c) {
                item.amount = d;
                item.amount.sign = '-';
            } else {
                item.amount = c;
                // A minus in the credit column is kept, so a credit of -20.00 lowers the account.
                item.amount.sign = c.sign == '-' ? '-' : '+';
            }
        }
        std::string check = trimmed(field_of(r, columns[CHECK]));
        // #1042 becomes 1042 before the number is read. The matcher pairs an item by amount when
        // its check_number is 0.
        if (!check.empty() && check[0] == '#') check = trimmed(check.substr(1));
        item.check_number = statement_check_number(check);
        item.description = trimmed(field_of(r, columns[DESCRIPTION]));
        // An empty cell leaves has_balance false, so csv_ending_balance passes the row over
        // instead of taking it as a zero balance.
        if (columns[BALANCE] >= 0 && !trimmed(field_of(r, columns[BALANCE])).empty()) {
            if (!parse_statement_amount(field_of(r, columns[BALANCE]), options.decimal_comma,
                                        item.balance))
                return bad_amount(columns[BALANCE]);
            item.has_balance = true;
        }
        out.items.push_back(item);
    }
    csv_ending_balance(out);
    return 0;
}
