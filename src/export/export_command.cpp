/*
 * Turns the command line into one export of an account series on standard output. The options are
 * checked in full before the series is read, and the chosen writer builds its whole text in memory
 * before the first byte goes out. A refused option, an unreadable series or a row that cannot be
 * dated therefore leaves standard output empty, with the message on standard error.
 */
#include "export/export_command.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "console/exit_status.h"
#include "console/plain_text.h"
#include "export/export_writers.h"
#include "options/command_options.h"
#include "series/account_series.h"
#include "series/series_reading.h"

namespace {

enum { OPT_FORMAT = 256, OPT_ACCOUNT };
const CommandOption EXPORT_OPTIONS[] = {
    {OPT_FORMAT, "format", 0, "FORMAT",
     "the form of the output: csv (the default), ledger,\n"
     "beancount or qif (Formats, below)"},
    {OPT_ACCOUNT, "account", 0, "NAME",
     "the register's account in a journal or beancount file\n"
     "(default Assets:Checking)"},
    {OPTION_HELP, "help", 'h', nullptr, "print this help and exit"},
    {0, nullptr, 0, nullptr, nullptr},
};
const CommandHelp EXPORT = {
    "export", "[--format=FORMAT] [--account NAME] [DIR]",
    "Writes the whole account in DIR (default: the current directory) on standard\n"
    "output, oldest file first, and changes nothing.\n",
    EXPORT_OPTIONS,
    "Formats:\n"
    "  csv        every row as CSV\n"
    "  ledger     a journal for ledger and hledger\n"
    "  beancount  a beancount file ('*' marked rows, '!' the others)\n"
    "  qif        a bank register in QIF for desktop money programs\n"
    "\n"
    "The journal forms date each row by its comment's MM/DD (or MM/DD/YY); see\n"
    "man talveno for the year and for rows without a date.\n"};

int usage_error(const char* what) {
    return command_usage_error(EXPORT, what, stderr);
}

// The whole text at once, so a failure leaves nothing half written unnoticed.
int write_out(const std::string& text) {
    // fwrite may only fill the stream's buffer, so a full disk can show up as late as the flush;
    // without checking both, a cut-off export would return 0.
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() ||
        std::fflush(stdout) != 0) {
        std::fprintf(stderr, "talveno export: cannot write the standard output\n");
        return EXIT_REFUSED;
    }
    return 0;
}

}  // namespace

int export_command(int argc, char** argv) {
    std::vector<ParsedOption> options;
    int first = 0;
    int parsed = parse_command_options(EXPORT, argc, argv, false, options, first, stderr);
    // -1 means carry on; any other value is already the exit status.
    if (parsed != -1) return parsed;
    std::string format = "csv";
    std::string account = DEFAULT_LEDGER_ACCOUNT;
    bool account_given = false;
    for (const ParsedOption& o : options) {
        // Help wins as soon as it is met, before the values are checked: "--format=bad --help"
        // prints the help. A repeated option keeps its last value.
        if (o.id == OPTION_HELP) return write_command_help(EXPORT, stdout, stderr);
        if (o.id == OPT_FORMAT) {
            format = o.value;
        } else {
            account = o.value;
            account_given = true;
        }
    }
    if (format != "csv" && format != "ledger" && format != "beancount" && format != "qif")
        return usage_error("--format takes csv, ledger, beancount or qif");
    // Tests the flag, not the name, so even the default name spelled out is refused with csv or
    // qif.
    if (account_given && format != "ledger" && format != "beancount")
        return usage_error("--account goes with --format=ledger or --format=beancount");
    if (!valid_ledger_account(account))
        return usage_error("--account needs a name without tabs, double blanks or ';'");
    // A beancount name has to pass both checks: "Assets:My Bank" is a valid ledger name but fails
    // here on its blank.
    if (format == "beancount" && !valid_beancount_account(account))
        return usage_error(
            "--account needs a beancount name: Assets:, Liabilities:, Equity:, Income: or "
            "Expenses:, then parts of a capital letter or digit and letters, digits or '-'");
    // first indexes the first operand: with "export a b", argc is 3 and first is 1, so 2 operands
    // are refused.
    if (argc - first > 1) return usage_error("too many arguments");
    std::string dir = first < argc ? argv[first] : ".";

    AccountSeries series;
    std::string error;
    int status = read_series_between_saves(dir, series, error);
    if (status != 0) {
        std::fprintf(stderr, "talveno export: %s\n", plain_text(error).c_str());
        return status;
    }
    std::string text;
    // CSV needs no dates and cannot fail, so it still works for a series whose rows the other
    // three forms cannot date.
    if (format == "csv") {
        text = export_csv_text(series);
    } else if ((format == "ledger"      ? export_ledger_text(series, account, text, error)
                : format == "beancount" ? export_beancount_text(series, account, text, error)
                                        : export_qif_text(series, text, error)) != 0) {
        std::fprintf(stderr, "talveno export: %s\n", plain_text(error).c_str());
        return EXIT_REFUSED;
    }
    return write_out(text);
}
