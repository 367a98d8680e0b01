// A bank statement as the matcher sees it, read from OFX/QFX or CSV.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "register/register.h"
#include "series/series_dates.h"

// One transaction the bank lists.
struct StatementItem {
    CalendarDate date;
    bool has_date;
    Money amount;           // signed: '-' for money that left the account
    uint32_t check_number;  // 0 when the bank gives none
    std::string description;
    int line;          // the statement's line where the item starts; 0 when unknown
    bool has_balance;  // CSV: the balance column of this item
    Money balance;
};

// Where the statement's own balances do not follow from its items: the
// item at line, whose balance less its amount is found, where the balance
// before it (the opening balance, or the item before it in the chain) is
// expected.
struct BalanceBreak {
    int line;
    Money expected;
    Money found;
};

// A whole statement as read, its items in the order the file lists them.
struct Statement {
    std::string path;
    std::string format;                // "OFX" or "CSV"
    std::vector<StatementItem> items;  // posted items, in the order of the balance chain
    bool has_ending_balance;
    Money ending_balance;
    // Items the bank lists as pending: shown, never matched, marked or added.
    std::vector<StatementItem> pending;
    bool has_opening_balance;  // a "Beginning balance" row or summary line
    Money opening_balance;
    std::vector<int> skipped_lines;  // lines that are not items, in order
    std::string skipped_note;        // "Skipped 6 lines that are not items: 3-5, 29-31"
    std::string warning;             // the report's first line, when not empty
    std::vector<BalanceBreak> breaks;
};

// Puts the items in the order their balances chain in (a newest-first file
// that lists one day oldest-first included), takes the ending balance from
// where the chain ends, and notes every break. Items without a balance
// leave the order as it is; an opening balance with no balances gives the
// ending balance as opening + items.
void check_balance_chain(Statement& st);

// How CSV columns are read.
struct CsvOptions {
    bool decimal_comma;  // "1.234,56", whatever the file's amounts look like
    // --column ROLE=HEADER or ROLE=N: the role (see known_column_role) and
    // the header text that names it, or the column's position (1 = first).
    std::vector<std::pair<std::string, std::string>> columns;
};

// The largest statement read: far above a year of any account's.
constexpr long long STATEMENT_LIMIT = 32ll * 1024 * 1024;

// Reads path, OFX/QFX or CSV by its content. 0, or EXIT_REFUSED with a line
// naming the file, the line and the field in error (every text from the
// file through printable_text).
int read_statement(const std::string& path, const CsvOptions& options, Statement& out,
                   std::string& error);

// The format readers, on a file already read into text.
int read_ofx_statement(const std::string& path, const std::string& text, Statement& out,
                       std::string& error);
int read_csv_statement(const std::string& path, const std::string& text, const CsvOptions& options,
                       Statement& out, std::string& error);

// The roles --column accepts, and their names as one line for messages.
bool known_column_role(const std::string& role);
const char* column_roles_text();
