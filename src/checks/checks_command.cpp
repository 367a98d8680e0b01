/*
 * Carries the checks subcommand from its arguments to an exit status. The options are settled
 * first, then the series is read and its rows dated, and only then are the findings computed and
 * formatted. The report is built as one text before any of it is written, so a series that cannot
 * be read leaves standard output empty and its message on standard error.
 */
#include "checks/checks_command.h"

#include <cstdio>
#include <string>

#include "checks/checks_report.h"
#include "console/clock.h"
#include "console/exit_status.h"
#include "console/plain_text.h"
#include "options/command_options.h"
#include "series/account_series.h"
#include "series/series_dates.h"
#include "series/series_reading.h"

namespace {

// Lies above the one-byte character codes, so an option without a short letter cannot be taken for
// one.
enum { OPT_AS_OF = 256 };
const CommandOption CHECKS_OPTIONS[] = {
    {OPT_AS_OF, "as-of", 0, "MM/DD/YYYY", "count the ages to this day instead of today"},
    {OPTION_HELP, "help", 'h', nullptr, "print this help and exit"},
    {0, nullptr, 0, nullptr, nullptr},
};
const CommandHelp CHECKS = {
    "checks", "[--as-of MM/DD/YYYY] [DIR]",
    "Reports on the check numbers of the whole account in DIR (default: the\n"
    "current directory) and changes nothing: numbers missing, used twice or out\n"
    "of order, void checks (0.00), and the outstanding checks oldest first with\n"
    "their age in days, then the deposits in transit.\n",
    CHECKS_OPTIONS,
    "Status: 0 when nothing is missing, used twice or out of order; 1 when\n"
    "something is; 2 for a usage error or an account that cannot be read.\n"};

// MM/DD/YYYY, the month and day with two digits each.
bool parse_as_of(const std::string& text, CalendarDate& out) {
    // With ten characters and both slashes in place, eight positions remain, which is exactly what
    // v holds.
    if (text.size() != 10 || text[2] != '/' || text[5] != '/') return false;
    int v[8], k = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (i == 2 || i == 5) continue;
        if (text[i] < '0' || text[i] > '9') return false;
        v[k++] = text[i] - '0';
    }
    // For 03/15/2024 v holds 0 3 1 5 2 0 2 4: the year comes from v[4] to v[7], the month from
    // v[0] and v[1], the day from v[2] and v[3].
    CalendarDate d{v[4] * 1000 + v[5] * 100 + v[6] * 10 + v[7], v[0] * 10 + v[1], v[2] * 10 + v[3]};
    if (!valid_date(d.year, d.month, d.day)) return false;
    out = d;
    return true;
}

bool today(CalendarDate& out) {
    char date[9], time[9];
    clock_now(date, time);
    return parse_save_date(date, out);
}

}  // namespace

int checks_command(int argc, char** argv) {
    std::vector<ParsedOption> options;
    int first = 0;
    int status = parse_command_options(CHECKS, argc, argv, false, options, first, stderr);
    // -1 means go on; any other value is already the final status.
    if (status != -1) return status;
    bool as_of_given = false;
    CalendarDate as_of{};
    // Options act in the order given: a later --as-of replaces an earlier one.
    for (const ParsedOption& o : options) {
        if (o.id == OPTION_HELP) return write_command_help(CHECKS, stdout, stderr);
        if (!parse_as_of(o.value, as_of))
            return command_usage_error(CHECKS, "--as-of takes a day as MM/DD/YYYY", stderr);
        as_of_given = true;
    }
    if (argc - first > 1) return command_usage_error(CHECKS, "too many arguments", stderr);
    std::string dir = first < argc ? argv[first] : ".";
    if (!as_of_given && !today(as_of)) {
        std::fputs("talveno checks: today's date cannot be read from the clock\n", stderr);
        return EXIT_REFUSED;
    }

    AccountSeries series;
    std::vector<std::vector<RowDate>> dates;
    std::string error;
    // The rows are dated only once the series has been read, and error holds the message of
    // whichever step failed.
    if (read_series_between_saves(dir, series, error) != 0 ||
        date_series_rows(series, dates, error) != 0) {
        std::fprintf(stderr, "talveno checks: %s\n", plain_text(error).c_str());
        return EXIT_REFUSED;
    }
    CheckFindings found = find_check_findings(series, dates);
    std::string text = format_checks_report(series, dates, found, as_of);
    // Buffered output may fail only when flushed, so both calls are checked before a status is
    // returned.
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() ||
        std::fflush(stdout) != 0) {
        std::fputs("talveno checks: cannot write the standard output\n", stderr);
        return EXIT_REFUSED;
    }
    return findings_show_fault(found) ? EXIT_DIFFERENCES : EXIT_NORMAL;
}
