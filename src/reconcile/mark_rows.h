// --mark: the matched rows marked 'X' as the space bar marks them, the
// balances carried through the later rows and files as saving carries them,
// and every changed file saved as one change with the program's own save.
#pragma once
#include <string>
#include <vector>

#include "files/transaction.h"
#include "reconcile/matcher.h"

// What marking would save, for --add to save with its rows as one change.
struct MarkedFiles {
    std::vector<FileBytes> files;  // in series order
    size_t rows;                   // rows marked
};

// In the account directory, which must be the current one, under the
// account's lock (the caller takes it). 0 with a line saying what was marked
// in done, or 2 with the reason in error, every file then as it was: a save
// that failed, or a series whose stored totals, balances or check numbers
// the recomputation would change (it is refused rather than rewritten).
// Nothing is written when there is nothing to mark. With unsaved, nothing
// is written at all: the files marking changes are handed back there.
int mark_matched_rows(const AccountSeries& series, const Reconciliation& result, std::string& done,
                      std::string& error, MarkedFiles* unsaved = nullptr);
