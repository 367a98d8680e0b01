// The reconcile report: sections aligned in columns, money as the register
// writes it (25.05-), every item naming its file and row.
#pragma once
#include <string>

#include "reconcile/matcher.h"

// The whole report as text.
std::string format_reconcile_report(const AccountSeries& series, const Statement& statement,
                                    const Reconciliation& result);
