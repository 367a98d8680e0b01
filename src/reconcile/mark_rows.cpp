#include "reconcile/mark_rows.h"

int mark_matched_rows(const AccountSeries& series, const Reconciliation& result, std::string& done,
                      std::string& error) {
    (void)series;
    (void)result;
    (void)done;
    error = "--mark is not available yet";
    return 2;
}
