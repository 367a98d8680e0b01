// --mark: the matched rows marked 'X' as the space bar marks them, the
// balances carried through the later rows and files, every changed file
// saved with the program's own safe save under the account's lock.
#pragma once
#include <string>

#include "reconcile/matcher.h"

// 0 with a line saying what was marked in done, or 2 with the reason in
// error (another talveno has the account, a save failed). Nothing is changed
// when there is nothing to mark.
int mark_matched_rows(const AccountSeries& series, const Reconciliation& result, std::string& done,
                      std::string& error);
