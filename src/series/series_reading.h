// The series read by a companion command that only reads (export,
// reconcile without --mark): under the account directory's series lock,
// shared with other readers, so that a save renaming its files is never
// met half done.
#pragma once
#include <string>

#include "series/account_series.h"

// read_account_series under the lock. A save that holds it for the whole
// of a short wait refuses the read: EXIT_REFUSED with the message in error.
int read_series_between_saves(const std::string& dir, AccountSeries& out, std::string& error);
