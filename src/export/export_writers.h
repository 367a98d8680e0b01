// The series as CSV and as a ledger journal, built in memory.
#pragma once
#include <string>

#include "series/account_series.h"

// The account name used when none is given.
constexpr const char* DEFAULT_LEDGER_ACCOUNT = "Assets:Checking";

// RFC 4180 with a header row: file,row,check number,mark,amount,total,
// balance,comment; one record per row 0 and per transaction.
std::string export_csv_text(const AccountSeries& series);

// A journal both ledger and hledger read: an opening-balance transaction for
// the opening row, then one per transaction. 0, or 2 with a message in error
// (a file without a readable save date).
int export_ledger_text(const AccountSeries& series, const std::string& account, std::string& out,
                       std::string& error);

// Whether name can be a ledger account: printable, no two blanks or a tab
// (they end the name in a posting), no blank at either end.
bool valid_ledger_account(const std::string& name);
