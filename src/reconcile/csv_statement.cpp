// CSV statements through libcsv, as banks write them: comma, semicolon or
// tab, a header row after any lines above it (or none, the columns then told
// by their content), lines that are not items skipped, signs from a type
// column or a DR/CR, pending items apart.
#include <csv.h>

#include <algorithm>

#include "console/exit_status.h"
#include "console/plain_text.h"
#include "reconcile/statement.h"
#include "reconcile/statement_fields.h"
#include "register/money.h"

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

// The records of the file under one delimiter, each knowing the line it
// starts on (the parser is fed a line at a time), and the blank lines.
struct Parsed {
    unsigned char delimiter;
    std::vector<Record> records;
    std::vector<int> blank_lines;
    int bad_line;  // 0 when the whole file is well-formed
};

Parsed parse_records(const std::string& text, unsigned char delimiter) {
    Parsed out{delimiter, {}, {}, 0};
    csv_parser parser;
    if (csv_init(&parser, CSV_STRICT | CSV_STRICT_FINI | CSV_APPEND_NULL) != 0) {
        out.bad_line = 1;
        return out;
    }
    csv_set_delim(&parser, delimiter);
    Collector c{{}, {0, {}}, true};
    int line = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        end = end == std::string::npos ? text.size() : end + 1;
        ++line;
        bool blank = blank_line(text, pos, end);
        if (c.between_records && blank) out.blank_lines.push_back(line);
        if (c.between_records && !blank) {
            c.current.line = line;
            c.between_records = false;
        }
        if (csv_parse(&parser, text.data() + pos, end - pos, on_field, on_record, &c) !=
            end - pos) {
            out.bad_line = line;
            break;
        }
        pos = end;
    }
    if (out.bad_line == 0 && csv_fini(&parser, on_field, on_record, &c) != 0)
        out.bad_line = c.between_records ? line : c.current.line;
    csv_free(&parser);
    out.records = std::move(c.records);
    return out;
}

// The roles of columns, and the names banks give them (as column_key
// writes them), in order of preference.
enum { DATE, AMOUNT, DEBIT, CREDIT, CHECK, DESCRIPTION, BALANCE, STATUS, TYPE, ROLE_COUNT };
struct RoleNames {
    const char* role;
    std::vector<const char*> keys;
};
const RoleNames ROLES[ROLE_COUNT] = {
    {"date",
     {"date", "postingdate", "postdate", "posteddate", "transactiondate", "effectivedate",
      "rundate"}},
    {"amount", {"amount", "transactionamount"}},
    {"debit", {"debit", "debits", "withdrawal", "withdrawals", "moneyout", "debitamount"}},
    {"credit", {"credit", "credits", "deposit", "deposits", "moneyin", "creditamount"}},
    {"check",
     {"check", "checkno", "checknumber", "checknum", "checkorslip", "checkserialnumber",
      "serialnumber", "chk", "num"}},
    {"description", {"description", "transactiondescription", "payee", "name", "memo", "action"}},
    {"balance", {"balance", "runningbalance", "runningbal", "currentbalance", "ledgerbalance"}},
    {"status", {"status"}},
    {"type", {"creditdebitindicator", "type", "transactiontype", "debitcredit", "details"}},
};

// Where each role is, -1 when absent; the description's fellows (memo,
// action) where a check number may also be written; the type columns that
// may give signs, the Credit Debit Indicator first.
struct Columns {
    int at[ROLE_COUNT];
    std::vector<int> texts;
    std::vector<int> types;
    bool has_header;
};

bool is_position(const std::string& s) {
    return !s.empty() && s.size() <= 4 &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

int role_of(const std::string& role) {
    for (int r = 0; r < ROLE_COUNT; ++r)
        if (role == ROLES[r].role) return r;
    return -1;
}

// The columns a header record names, by the usual names or those given.
Columns columns_of_header(const Record& header, const CsvOptions& options) {
    Columns c{{}, {}, {}, true};
    std::vector<std::string> keys;
    for (const std::string& f : header.fields) keys.push_back(column_key(f));
    for (int r = 0; r < ROLE_COUNT; ++r) {
        c.at[r] = -1;
        std::vector<std::string> wanted;
        for (const auto& given : options.columns)
            if (given.first == ROLES[r].role && !is_position(given.second))
                wanted.push_back(column_key(given.second));
        if (wanted.empty())
            for (const char* n : ROLES[r].keys) wanted.push_back(n);
        for (const std::string& w : wanted) {
            auto it = std::find(keys.begin(), keys.end(), w);
            if (it == keys.end()) continue;
            int column = static_cast<int>(it - keys.begin());
            if (c.at[r] < 0) c.at[r] = column;
            if (r == DESCRIPTION) c.texts.push_back(column);
            if (r == TYPE) c.types.push_back(column);
        }
    }
    return c;
}

// A role without a column (-1), or a record shorter than the header, reads as an empty field. The
// static string gives the returned reference something that outlives the call.
const std::string& field_of(const Record& r, int column) {
    static const std::string EMPTY;
    if (column < 0 || static_cast<size_t>(column) >= r.fields.size()) return EMPTY;
    return r.fields[static_cast<size_t>(column)];
}

bool all_empty(const Record& r) {
    return std::all_of(r.fields.begin(), r.fields.end(),
                       [](const std::string& f) { return trimmed(f).empty(); });
}

bool amount_like(const std::string& cell) {
    Money m{};
    bool has_sign = false;
    if (read_statement_amount(cell, false, m, has_sign) == AMOUNT_OK) return true;
    return read_statement_amount(cell, true, m, has_sign) == AMOUNT_OK;
}

// A file without a header row, its columns told by their content: the
// column holding a date in every row that holds one, the first holding an amount in every
// row (a decimal mark in some), a second such as the balance, a column of
// numbers or nothing as the check number, the longest text the description.
bool columns_from_content(const std::vector<Record>& records, Columns& c) {
    c = Columns{{-1, -1, -1, -1, -1, -1, -1, -1, -1}, {}, {}, false};
    size_t width = 0;
    for (const Record& r : records) width = std::max(width, r.fields.size());
    // The rows that hold a date somewhere: a title, a total or a disclaimer
    // of the same width says nothing of the columns.
    std::vector<const Record*> rows;
    for (const Record& r : records) {
        CalendarDate d{};
        if (r.fields.size() == width &&
            std::any_of(r.fields.begin(), r.fields.end(),
                        [&](const std::string& f) { return parse_statement_date(f, d); }))
            rows.push_back(&r);
    }
    if (width < 2 || rows.empty()) return false;
    size_t longest = 0;
    for (size_t col = 0; col < width; ++col) {
        bool dates = true, amounts = true, marks = false, numbers = true, some = false;
        size_t text_size = 0;
        for (const Record* r : rows) {
            std::string cell = trimmed(r->fields[col]);
            CalendarDate d{};
            dates = dates && parse_statement_date(cell, d);
            amounts = amounts && amount_like(cell);
            marks = marks || cell.find_first_of(".,") != std::string::npos;
            numbers = numbers && (cell.empty() || statement_check_number(cell) != 0);
            some = some || !cell.empty();
            text_size += cell.size();
        }
        int column = static_cast<int>(col);
        if (dates && c.at[DATE] < 0) {
            c.at[DATE] = column;
        } else if (amounts && marks && c.at[AMOUNT] < 0) {
            c.at[AMOUNT] = column;
        } else if (amounts && marks && c.at[BALANCE] < 0) {
            c.at[BALANCE] = column;
        } else if (numbers && some && c.at[CHECK] < 0 && !amounts) {
            c.at[CHECK] = column;
        } else if (!dates && !amounts && text_size > longest) {
            longest = text_size;
            c.at[DESCRIPTION] = column;
        }
    }
    if (c.at[DESCRIPTION] >= 0) c.texts.push_back(c.at[DESCRIPTION]);
    return c.at[DATE] >= 0 && c.at[AMOUNT] >= 0;
}

bool has_amount_columns(const Columns& c) {
    return c.at[AMOUNT] >= 0 || c.at[DEBIT] >= 0 || c.at[CREDIT] >= 0;
}

// The columns given by position override what the header or the content says.
void apply_positions(const CsvOptions& options, Columns& c) {
    for (const auto& given : options.columns) {
        int r = role_of(given.first);
        if (r < 0 || !is_position(given.second)) continue;
        c.at[r] = std::stoi(given.second) - 1;
        if (r == DESCRIPTION) c.texts.insert(c.texts.begin(), c.at[r]);
        if (r == TYPE) c.types.insert(c.types.begin(), c.at[r]);
    }
}

// The layout found: the records under the delimiter chosen, and where the
// header is (records.size() when there is none).
struct Layout {
    Parsed parsed;
    size_t header;
    Columns columns;
};

// The header: the first record naming a date column and an amount (or, for
// the message, a date column alone), under the delimiter that gives it the
// most columns.
bool find_header(const std::vector<Parsed>& tries, const CsvOptions& options, Layout& out) {
    size_t best_width = 0;
    for (bool need_amount : {true, false}) {
        for (const Parsed& p : tries) {
            for (size_t i = 0; i < p.records.size(); ++i) {
                Columns cols = columns_of_header(p.records[i], options);
                if (cols.at[DATE] < 0 || (need_amount && !has_amount_columns(cols))) continue;
                if (p.records[i].fields.size() > best_width) {
                    best_width = p.records[i].fields.size();
                    out = Layout{p, i, cols};
                }
                break;
            }
        }
        if (best_width > 0) return true;
    }
    return false;
}

bool find_layout(const std::string& text, const CsvOptions& options, Layout& out) {
    std::vector<Parsed> tries;
    for (char d : {',', ';', '\t'})
        tries.push_back(parse_records(text, static_cast<unsigned char>(d)));
    if (find_header(tries, options, out)) {
        apply_positions(options, out.columns);
        return true;
    }
    size_t best_width = 0;
    for (const Parsed& p : tries) {
        Columns cols{};
        bool found = columns_from_content(p.records, cols);
        apply_positions(options, cols);
        if (!found && (cols.at[DATE] < 0 || !has_amount_columns(cols))) continue;
        size_t width = p.records.empty() ? 0 : p.records.front().fields.size();
        if (width > best_width) {
            best_width = width;
            out = Layout{p, p.records.size(), cols};
        }
    }
    return best_width > 0;
}

std::string where(const std::string& path, int line) {
    return plain_text(path) + ":" + std::to_string(line) + ": ";
}

std::string column_name(const Layout& layout, int column) {
    if (column < 0) return "(none)";
    if (layout.header < layout.parsed.records.size()) {
        const Record& h = layout.parsed.records[layout.header];
        if (static_cast<size_t>(column) < h.fields.size())
            return plain_text(trimmed(h.fields[static_cast<size_t>(column)]));
    }
    return "column " + std::to_string(column + 1);
}

// What one line of the file is.
enum LineKind { LINE_ITEM, LINE_PENDING_ITEM, LINE_NOT_ITEM, LINE_OPENING };

bool starts_with_any(const std::string& text, std::initializer_list<const char*> words) {
    for (const char* w : words)
        if (text.compare(0, std::char_traits<char>::length(w), w) == 0) return true;
    return false;
}

std::string first_text(const Record& r) {
    for (const std::string& f : r.fields)
        if (!trimmed(f).empty()) return lower_text(trimmed(f));
    return std::string();
}

bool names_opening_balance(const Record& r) {
    for (const std::string& f : r.fields)
        if (starts_with_any(lower_text(trimmed(f)), {"beginning balance", "opening balance",
                                                     "starting balance", "previous balance"}))
            return true;
    return false;
}

struct Reader {
    const std::string& path;
    const CsvOptions& options;
    Layout layout;
    bool decimal_comma;
    int sign_column;  // the type column whose values are all Debit or Credit, or -1
    bool pending_section;
    std::vector<std::string> header_keys;
};

bool amounts_empty(const Reader& rd, const Record& r) {
    const int* at = rd.layout.columns.at;
    for (int role : {AMOUNT, DEBIT, CREDIT})
        if (!trimmed(field_of(r, at[role])).empty()) return false;
    return true;
}

// The statement's opening balance from a row or summary line that names it:
// its balance column, or else the last amount in it.
void read_opening(const Reader& rd, const Record& r, Statement& st) {
    std::string cell = trimmed(field_of(r, rd.layout.columns.at[BALANCE]));
    for (size_t i = r.fields.size(); cell.empty() && i-- > 0;)
        if (amount_like(r.fields[i]) && !names_opening_balance(Record{0, {r.fields[i]}}))
            cell = trimmed(r.fields[i]);
    Money m{};
    if (!cell.empty() && (parse_statement_amount(cell, rd.decimal_comma, m) ||
                          parse_statement_amount(cell, !rd.decimal_comma, m))) {
        st.has_opening_balance = true;
        st.opening_balance = m;
    }
}

// One line after the header (or any line of a file without one). A line
// whose date cell is no date is not an item; one that looks meant as a date
// and names no day is refused.
int classify(Reader& rd, const Record& r, LineKind& kind, std::string& error) {
    kind = LINE_NOT_ITEM;
    if (all_empty(r)) return 0;
    std::vector<std::string> keys;
    for (const std::string& f : r.fields) keys.push_back(column_key(f));
    if (keys == rd.header_keys) return 0;
    if (names_opening_balance(r) && amounts_empty(rd, r)) {
        kind = LINE_OPENING;
        return 0;
    }
    const int* at = rd.layout.columns.at;
    std::string date = trimmed(field_of(r, at[DATE]));
    CalendarDate d{};
    bool pending_word = lower_text(date) == "pending";
    if (!pending_word && !parse_statement_date(date, d)) {
        if (looks_like_date(date)) {
            error = where(rd.path, r.line) + column_name(rd.layout, at[DATE]) + ": \"" +
                    plain_text(date) +
                    "\" is not a date (MM/DD/YYYY, MM/DD/YY, YYYY-MM-DD, Oct 3 2026 or "
                    "DD.MM.YYYY)";
            return EXIT_REFUSED;
        }
        std::string title = first_text(r);
        if (title.find("pending") != std::string::npos) rd.pending_section = true;
        if (title.find("posted") != std::string::npos || title.find("cleared") != std::string::npos)
            rd.pending_section = false;
        return 0;
    }
    if (amounts_empty(rd, r) && trimmed(field_of(r, at[BALANCE])).empty()) return 0;
    bool pending = pending_word || rd.pending_section ||
                   lower_text(trimmed(field_of(r, at[STATUS]))) == "pending";
    kind = pending ? LINE_PENDING_ITEM : LINE_ITEM;
    return 0;
}

// '-', '+' or 0 for a type column's value.
char sign_word(const std::string& value) {
    std::string v = column_key(value);
    for (const char* w : {"debit", "dr", "d", "withdrawal", "debits"})
        if (v == w) return '-';
    for (const char* w : {"credit", "cr", "c", "deposit", "credits"})
        if (v == w) return '+';
    return 0;
}

// The type column that gives signs: a Credit Debit Indicator, or the first
// type column whose every value is Debit or Credit. A column that names
// kinds (Debit Card, ATM, Transfer) gives none.
int find_sign_column(const Reader& rd, const std::vector<const Record*>& rows) {
    for (int column : rd.layout.columns.types) {
        bool any = false, all = true;
        for (const Record* r : rows) {
            std::string v = trimmed(field_of(*r, column));
            if (v.empty()) continue;
            any = true;
            all = all && sign_word(v) != 0;
        }
        if (any && all) return column;
    }
    return -1;
}

// A semicolon or tab file whose amounts all carry a decimal comma.
bool amounts_use_decimal_comma(const Reader& rd, const std::vector<const Record*>& rows) {
    const int* at = rd.layout.columns.at;
    bool comma_seen = false;
    for (const Record* r : rows)
        for (int role : {AMOUNT, DEBIT, CREDIT, BALANCE}) {
            std::string cell = trimmed(field_of(*r, at[role]));
            if (cell.empty()) continue;
            Money m{};
            bool has_sign = false;
            if (read_statement_amount(cell, true, m, has_sign) != AMOUNT_OK) return false;
            size_t comma = cell.rfind(',');
            size_t point = cell.rfind('.');
            if (point != std::string::npos && (comma == std::string::npos || point > comma))
                return false;
            comma_seen = comma_seen || comma != std::string::npos;
        }
    return comma_seen;
}

std::string amount_error(const Reader& rd, const Record& r, int column, AmountRead why) {
    std::string cell = plain_text(trimmed(field_of(r, column)));
    std::string head = where(rd.path, r.line) + column_name(rd.layout, column) + ": ";
    if (why == AMOUNT_EMPTY) return head + "no amount";
    const char* what = "is not an amount";
    if (why == AMOUNT_TOO_MANY_DECIMALS)
        what = "has more than two decimals";
    else if (why == AMOUNT_COMMA_DECIMAL && !rd.decimal_comma)
        what = "is not an amount (--decimal-comma reads 1.234,56)";
    return head + std::string(1, '"') + cell + "\" " + what;
}

// The amount of a file with one amount column, its sign from the type
// column where the bank wrote none; a sign that contradicts it is refused.
int read_single_amount(const Reader& rd, const Record& r, StatementItem& item, bool& signed_,
                       std::string& error) {
    int column = rd.layout.columns.at[AMOUNT];
    AmountRead why =
        read_statement_amount(field_of(r, column), rd.decimal_comma, item.amount, signed_);
    if (why != AMOUNT_OK) {
        error = amount_error(rd, r, column, why);
        return EXIT_REFUSED;
    }
    if (rd.sign_column < 0) return 0;
    std::string type = trimmed(field_of(r, rd.sign_column));
    char sign = sign_word(type);
    if (sign == 0) return 0;
    bool zero = item.amount.dollars == 0 && item.amount.cents == 0;
    if (signed_ && item.amount.sign != sign && !zero) {
        error = where(rd.path, r.line) + column_name(rd.layout, column) + ": \"" +
                plain_text(trimmed(field_of(r, column))) + "\" contradicts " +
                column_name(rd.layout, rd.sign_column) + " \"" + plain_text(type) + "\"";
        return EXIT_REFUSED;
    }
    item.amount.sign = sign;
    signed_ = true;
    return 0;
}

// A debit and a credit column: one of them holds the amount, and a debit
// leaves the account whichever sign the bank wrote it with.
int read_split_amount(const Reader& rd, const Record& r, StatementItem& item, std::string& error) {
    const int* at = rd.layout.columns.at;
    std::string debit = trimmed(field_of(r, at[DEBIT]));
    std::string credit = trimmed(field_of(r, at[CREDIT]));
    Money d{}, c{};
    bool has_d = !debit.empty(), has_c = !credit.empty(), ignored = false;
    AmountRead why = AMOUNT_OK;
    if (has_d && (why = read_statement_amount(debit, rd.decimal_comma, d, ignored)) != AMOUNT_OK) {
        error = amount_error(rd, r, at[DEBIT], why);
        return EXIT_REFUSED;
    }
    if (has_c && (why = read_statement_amount(credit, rd.decimal_comma, c, ignored)) != AMOUNT_OK) {
        error = amount_error(rd, r, at[CREDIT], why);
        return EXIT_REFUSED;
    }
    bool d_zero = !has_d || (d.dollars == 0 && d.cents == 0);
    bool c_zero = !has_c || (c.dollars == 0 && c.cents == 0);
    if ((!has_d && !has_c) || (!d_zero && !c_zero)) {
        error = where(rd.path, r.line) + column_name(rd.layout, at[DEBIT]) + ", " +
                column_name(rd.layout, at[CREDIT]) +
                (has_d ? ": an amount in both" : ": no amount");
        return EXIT_REFUSED;
    }
    if (!d_zero || !has_c) {
        item.amount = d;
        item.amount.sign = '-';
    } else {
        item.amount = c;
        item.amount.sign = c.sign == '-' ? '-' : '+';
    }
    return 0;
}

// The check number: its column, else one the description, memo or action
// names, for money that left the account.
uint32_t item_check_number(const Reader& rd, const Record& r, const StatementItem& item) {
    uint32_t n = statement_check_number(field_of(r, rd.layout.columns.at[CHECK]));
    if (n != 0 || item.amount.sign != '-') return n;
    for (int column : rd.layout.columns.texts) {
        n = check_number_in_text(field_of(r, column));
        if (n != 0) return n;
    }
    return 0;
}

int read_item(const Reader& rd, const Record& r, StatementItem& item, bool& signed_,
              std::string& error) {
    const int* at = rd.layout.columns.at;
    item = StatementItem{};
    item.line = r.line;
    item.has_date = parse_statement_date(field_of(r, at[DATE]), item.date);
    signed_ = false;
    int status = at[AMOUNT] >= 0 ? read_single_amount(rd, r, item, signed_, error)
                                 : read_split_amount(rd, r, item, error);
    if (status != 0) return status;
    if (at[AMOUNT] < 0) signed_ = true;
    item.check_number = item_check_number(rd, r, item);
    item.description = trimmed(field_of(r, at[DESCRIPTION]));
    std::string balance = trimmed(field_of(r, at[BALANCE]));
    if (!balance.empty()) {
        bool ignored = false;
        AmountRead why = read_statement_amount(balance, rd.decimal_comma, item.balance, ignored);
        if (why != AMOUNT_OK) {
            error = amount_error(rd, r, at[BALANCE], why);
            return EXIT_REFUSED;
        }
        item.has_balance = true;
    }
    return 0;
}

// Every --column names a column of the header.
int check_named_columns(const Reader& rd, std::string& error) {
    if (!rd.layout.columns.has_header) return 0;
    const Record& header = rd.layout.parsed.records[rd.layout.header];
    for (const auto& given : rd.options.columns) {
        int r = role_of(given.first);
        if (r >= 0 && rd.layout.columns.at[r] < 0) {
            error = where(rd.path, header.line) + "no column \"" + plain_text(given.second) +
                    "\" for --column " + given.first;
            return EXIT_REFUSED;
        }
    }
    if (!has_amount_columns(rd.layout.columns)) {
        error = where(rd.path, header.line) +
                "no Amount column, nor Debit and Credit columns (name one with --column "
                "amount=HEADER or amount=N)";
        return EXIT_REFUSED;
    }
    return 0;
}

// "3-5, 29-31".
std::string line_ranges(const std::vector<int>& lines) {
    std::string out;
    for (size_t i = 0; i < lines.size();) {
        size_t j = i;
        while (j + 1 < lines.size() && lines[j + 1] == lines[j] + 1) ++j;
        if (!out.empty()) out += ", ";
        out += std::to_string(lines[i]);
        if (j > i) out += "-" + std::to_string(lines[j]);
        i = j + 1;
    }
    return out;
}

// The summary block above the header: a beginning balance line.
void read_preamble(const Reader& rd, Statement& st) {
    for (size_t i = 0; i < rd.layout.header && i < rd.layout.parsed.records.size(); ++i) {
        const Record& r = rd.layout.parsed.records[i];
        if (names_opening_balance(r) && !st.has_opening_balance) read_opening(rd, r, st);
    }
}

// The lines of the file sorted into items, pending items and the rest.
int sort_lines(Reader& rd, Statement& st, std::vector<const Record*>& items,
               std::vector<const Record*>& pending, std::string& error) {
    const Parsed& p = rd.layout.parsed;
    size_t first = rd.layout.columns.has_header ? rd.layout.header + 1 : 0;
    int after_header = rd.layout.columns.has_header ? p.records[rd.layout.header].line : 0;
    for (int line : p.blank_lines)
        if (line > after_header) st.skipped_lines.push_back(line);
    int last_used = after_header;
    for (size_t i = first; i < p.records.size(); ++i) {
        LineKind kind;
        if (classify(rd, p.records[i], kind, error) != 0) return EXIT_REFUSED;
        if (kind == LINE_ITEM) items.push_back(&p.records[i]);
        if (kind == LINE_PENDING_ITEM) pending.push_back(&p.records[i]);
        if (kind == LINE_OPENING) read_opening(rd, p.records[i], st);
        if (kind == LINE_NOT_ITEM) st.skipped_lines.push_back(p.records[i].line);
        last_used = p.records[i].line;
    }
    // Blank lines after the last line of text are the file's end, not lines skipped.
    st.skipped_lines.erase(std::remove_if(st.skipped_lines.begin(), st.skipped_lines.end(),
                                          [&](int line) {
                                              return line > last_used &&
                                                     std::find(p.blank_lines.begin(),
                                                               p.blank_lines.end(),
                                                               line) != p.blank_lines.end();
                                          }),
                           st.skipped_lines.end());
    std::sort(st.skipped_lines.begin(), st.skipped_lines.end());
    return 0;
}

int read_items(const Reader& rd, const std::vector<const Record*>& rows,
               std::vector<StatementItem>& out, bool& any_signed, std::string& error) {
    for (const Record* r : rows) {
        StatementItem item;
        bool signed_ = false;
        if (read_item(rd, *r, item, signed_, error) != 0) return EXIT_REFUSED;
        any_signed = any_signed || signed_ || item.amount.sign == '-';
        out.push_back(item);
    }
    return 0;
}

}  // namespace

bool known_column_role(const std::string& role) {
    return role_of(role) >= 0;
}

const char* column_roles_text() {
    return "date, amount, debit, credit, check, description, balance, status and type";
}

int read_csv_statement(const std::string& path, const std::string& file_text,
                       const CsvOptions& options, Statement& out, std::string& error) {
    // The byte-order mark spreadsheets write goes before the parser sees it:
    // before a quoted first field it would be text outside the quotes.
    const std::string bom = "\xEF\xBB\xBF";
    const std::string text = file_text.compare(0, 3, bom) == 0 ? file_text.substr(3) : file_text;
    Reader rd{path, options, {}, options.decimal_comma, -1, false, {}};
    if (!find_layout(text, options, rd.layout)) {
        Parsed comma = parse_records(text, ',');
        if (comma.bad_line != 0)
            error = where(path, comma.bad_line) +
                    "a quoted field is not closed, or text follows its closing quote";
        else
            error = where(path, 1) +
                    "not a statement this program reads: no OFX, no CSV header row naming a "
                    "Date and an Amount column, and no columns of dates and amounts (name "
                    "them by position: --column date=1 --column amount=2)";
        return EXIT_REFUSED;
    }
    if (rd.layout.parsed.bad_line != 0) {
        error = where(path, rd.layout.parsed.bad_line) +
                "a quoted field is not closed, or text follows its closing quote";
        return EXIT_REFUSED;
    }
    if (check_named_columns(rd, error) != 0) return EXIT_REFUSED;
    if (rd.layout.columns.has_header)
        for (const std::string& f : rd.layout.parsed.records[rd.layout.header].fields)
            rd.header_keys.push_back(column_key(f));

    out = Statement{};
    out.path = path;
    out.format = "CSV";
    read_preamble(rd, out);
    std::vector<const Record*> rows, pending_rows;
    if (sort_lines(rd, out, rows, pending_rows, error) != 0) return EXIT_REFUSED;
    std::vector<const Record*> all = rows;
    all.insert(all.end(), pending_rows.begin(), pending_rows.end());
    char delimiter = static_cast<char>(rd.layout.parsed.delimiter);
    if (!options.decimal_comma && delimiter != ',')
        rd.decimal_comma = amounts_use_decimal_comma(rd, all);
    rd.sign_column = find_sign_column(rd, all);

    bool any_signed = false;
    if (read_items(rd, rows, out.items, any_signed, error) != 0) return EXIT_REFUSED;
    if (read_items(rd, pending_rows, out.pending, any_signed, error) != 0) return EXIT_REFUSED;
    if (!any_signed && !out.items.empty())
        out.warning =
            "Warning: every amount is positive and no column gives a sign, so no item is a "
            "debit; name the sign column with --column type=HEADER.";
    if (!out.skipped_lines.empty())
        out.skipped_note = "Skipped " + std::to_string(out.skipped_lines.size()) +
                           (out.skipped_lines.size() == 1 ? " line that is not an item: "
                                                          : " lines that are not items: ") +
                           line_ranges(out.skipped_lines);
    check_balance_chain(out);
    return 0;
}
