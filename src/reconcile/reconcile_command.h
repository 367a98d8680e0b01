// `talveno reconcile [--mark] STATEMENT [DIR]`: a bank statement matched
// against every file of the account's series, reported on standard output.
#pragma once

// argv[0] is the subcommand's name. 0 when, after marking, the balance equals
// the statement's ending balance and nothing is missing or differs; 1 when
// differences remain; 2 for a usage error, a bad statement or account, or a
// refused or failed --mark.
int reconcile_command(int argc, char** argv);

struct AccountSeries;
struct Statement;
// -i, --interactive: the full screen, which lives above this library; the
// command table sets it. Called in the account directory, under the lock,
// with the series read; returns the command's status.
extern int (*reconcile_screen_hook)(AccountSeries& series, Statement& statement);
