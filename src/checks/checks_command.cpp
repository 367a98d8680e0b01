#include "checks/checks_command.h"

#include <getopt.h>

#include <cstdio>
#include <string>

#include "checks/checks_report.h"
#include "console/clock.h"
#include "console/plain_text.h"
#include "series/account_series.h"
#include "series/series_dates.h"
#include "series/series_reading.h"

namespace {

const char* const CHECKS_USAGE = "usage: talveno checks [--as-of MM/DD/YYYY] [DIR]\n";

const char* const CHECKS_HELP =
    "Reports on the check numbers of the whole account in DIR (default: the\n"
    "current directory) and changes nothing: numbers missing, used twice or out\n"
    "of order, void checks (0.00), and the outstanding checks oldest first with\n"
    "their age in days, then the deposits in transit.\n"
    "\n"
    "Options:\n"
    "  --as-of MM/DD/YYYY  count the ages to this day instead of today\n"
    "  --help              print this help and exit\n"
    "\n"
    "Status: 0 when nothing is missing, used twice or out of order; 1 when\n"
    "something is; 2 for a usage error or an account that cannot be read.\n";

constexpr int STATUS_FAULT = 1;
constexpr int STATUS_BAD = 2;

int usage_error(const char* what) {
    std::fprintf(stderr, "talveno checks: %s\n%s", what, CHECKS_USAGE);
    return STATUS_BAD;
}

// MM/DD/YYYY, the month and day with two digits each.
bool parse_as_of(const std::string& text, CalendarDate& out) {
    if (text.size() != 10 || text[2] != '/' || text[5] != '/') return false;
    int v[8], k = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (i == 2 || i == 5) continue;
        if (text[i] < '0' || text[i] > '9') return false;
        v[k++] = text[i] - '0';
    }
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
    enum { OPT_AS_OF = 1, OPT_HELP };
    static const option OPTIONS[] = {{"as-of", required_argument, nullptr, OPT_AS_OF},
                                     {"help", no_argument, nullptr, OPT_HELP},
                                     {nullptr, 0, nullptr, 0}};
    bool as_of_given = false;
    CalendarDate as_of{};
    optind = 0;  // a fresh scan: the front door may have used getopt already
    opterr = 0;
    for (;;) {
        int c = getopt_long(argc, argv, "", OPTIONS, nullptr);
        if (c == -1) break;
        if (c == OPT_AS_OF) {
            if (!parse_as_of(optarg, as_of))
                return usage_error("--as-of takes a day as MM/DD/YYYY");
            as_of_given = true;
        } else if (c == OPT_HELP) {
            std::fputs(CHECKS_USAGE, stdout);
            std::fputs(CHECKS_HELP, stdout);
            return 0;
        } else {
            return usage_error("unknown option or missing value");
        }
    }
    if (argc - optind > 1) return usage_error("too many arguments");
    std::string dir = optind < argc ? argv[optind] : ".";
    if (!as_of_given && !today(as_of)) {
        std::fputs("talveno checks: today's date cannot be read from the clock\n", stderr);
        return STATUS_BAD;
    }

    AccountSeries series;
    std::vector<std::vector<RowDate>> dates;
    std::string error;
    if (read_series_between_saves(dir, series, error) != 0 ||
        date_series_rows(series, dates, error) != 0) {
        std::fprintf(stderr, "talveno checks: %s\n", plain_text(error).c_str());
        return STATUS_BAD;
    }
    CheckFindings found = find_check_findings(series, dates);
    std::string text = format_checks_report(series, dates, found, as_of);
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() ||
        std::fflush(stdout) != 0) {
        std::fputs("talveno checks: cannot write the standard output\n", stderr);
        return STATUS_BAD;
    }
    return findings_show_fault(found) ? STATUS_FAULT : 0;
}
