// --add: the statement's items the register lacks, typed in at the end of
// checking.act as the user would type them, with the continuation into a
// new checking.act when the file fills up, and every changed file saved as
// one change with the program's own save.
#pragma once
#include <string>
#include <vector>

#include "files/transaction.h"
#include "reconcile/mark_rows.h"
#include "reconcile/matcher.h"
#include "reconcile/statement.h"
#include "series/account_series.h"

// The items --add appends: those on the statement only, in the statement's order.
std::vector<StatementItem> items_to_add(const Reconciliation& result);

// Where an item went.
struct AddedRow {
    std::string file;  // "checking.act", or the closed file it filled
    int row;
    Entry entry;  // as saved
};

// The change --add makes: every file to save, in series order, each once.
struct AddPlan {
    std::vector<FileBytes> files;
    std::vector<AddedRow> rows;  // in the order added
    Money balance;               // Bal of the new-entry row after them
};

// The items appended to the series' active file in date order (the undated
// last), each a row of its own: the amount and sign, the check number of a
// check (a '-' item with a number), else none; the comment "MM/DD " and the
// description, cut to the comment field; marked 'X' when mark. The files of
// marked (the same run's --mark) are taken as the series' newer contents and
// saved with them. A full checking.act is closed under the next number and
// the rest continues in a new one. Reads the current directory, the account
// directory; writes nothing. 0, or 2 with the reason in error.
int plan_added_rows(const AccountSeries& series, const std::vector<StatementItem>& items, bool mark,
                    const MarkedFiles& marked, AddPlan& plan, std::string& error);

// The plan saved as one change, in the account directory, under the
// account's lock (the caller takes it). 0 with the lines saying what was
// marked and added in done, or 2 with the reason in error, every file then
// as it was. Nothing is written when there is nothing to mark or add.
int add_statement_rows(const AccountSeries& series, const std::vector<StatementItem>& items,
                       bool mark, const MarkedFiles& marked, std::string& done, std::string& error);

// What the command does for --add, and --mark when mark: the matched rows
// marked and the items added, saved as one change.
int add_statement_and_mark(const AccountSeries& series, const Reconciliation& result, bool mark,
                           std::string& done, std::string& error);
