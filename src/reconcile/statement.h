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

// A whole statement as read, its items in the order the file lists them.
struct Statement {
    std::string path;
    std::string format;  // "OFX" or "CSV"
    std::vector<StatementItem> items;
    bool has_ending_balance;
    Money ending_balance;
};

// How CSV columns are read.
struct CsvOptions {
    bool decimal_comma;  // "1.234,56"
    // --column ROLE=HEADER: role (date, amount, debit, credit, check,
    // description, balance) and the header text that names it.
    std::vector<std::pair<std::string, std::string>> columns;
};

// Status of a statement that cannot be read.
constexpr int STATEMENT_BAD = 2;

// Reads path, OFX/QFX or CSV by its content. 0, or STATEMENT_BAD with a line
// naming the file, the line and the field in error.
int read_statement(const std::string& path, const CsvOptions& options, Statement& out,
                   std::string& error);

// The format readers, on a file already read into text.
int read_ofx_statement(const std::string& path, const std::string& text, Statement& out,
                       std::string& error);
int read_csv_statement(const std::string& path, const std::string& text, const CsvOptions& options,
                       Statement& out, std::string& error);

// The roles --column accepts.
bool known_column_role(const std::string& role);
