// The series as CSV, a ledger journal, a beancount file and QIF, built in
// memory. The journal forms date each row by date_series_rows, in date order.
#pragma once
#include <string>

#include "series/account_series.h"

// The account name used when none is given.
constexpr const char* DEFAULT_LEDGER_ACCOUNT = "Assets:Checking";

// RFC 4180 with a header row: file,row,check number,mark,amount,total,
// balance,comment; one record per row 0 and per transaction. A comment
// that starts with = + - @, a tab or a carriage return gets a leading '.
std::string export_csv_text(const AccountSeries& series);

// A journal both ledger and hledger read: an opening-balance transaction for
// the opening row, then one per transaction. 0, or 2 with a message in error
// (a file without a readable save date).
int export_ledger_text(const AccountSeries& series, const std::string& account, std::string& out,
                       std::string& error);

// A file bean-check accepts: accounts opened on the first date, one
// transaction per row ('*' marked, '!' not), the check number as the
// transaction's check: entry. 0, or 2 as export_ledger_text.
int export_beancount_text(const AccountSeries& series, const std::string& account, std::string& out,
                          std::string& error);

// A bank register in QIF (!Type:Bank): D, T, N, C and P lines per row, each
// ended by ^. 0, or 2 as export_ledger_text.
int export_qif_text(const AccountSeries& series, std::string& out, std::string& error);

// Whether name can be a beancount account: Assets, Liabilities, Equity,
// Income or Expenses, then parts of a capital letter or digit followed by
// letters, digits or '-'.
bool valid_beancount_account(const std::string& name);

// Whether name can be a ledger account: printable, no two blanks or a tab
// (they end the name in a posting), no blank at either end.
bool valid_ledger_account(const std::string& name);
