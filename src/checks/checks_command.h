// `talveno checks [--as-of MM/DD/YYYY] [DIR]`: the check numbers of the
// whole series (missing, used twice, out of order, void) and the checks
// still outstanding with their age, on standard output, changing nothing.
#pragma once

// argv[0] is the subcommand's name. 0 when nothing is missing, used twice
// or out of order; 1 when something is; 2 for a usage error, a series that
// cannot be read or output that cannot be written.
int checks_command(int argc, char** argv);
