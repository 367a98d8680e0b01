// `talveno export [--format=csv|ledger|beancount|qif] [--account NAME] [DIR]`: the whole
// series on standard output, oldest file first, changing nothing.
#pragma once

// argv[0] is the subcommand's name. 0, or 2 for a usage error, a series that
// cannot be read or output that cannot be written.
int export_command(int argc, char** argv);
