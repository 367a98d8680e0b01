#include "export/export_command.h"

#include <getopt.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "console/plain_text.h"
#include "export/export_writers.h"
#include "series/account_series.h"
#include "series/series_reading.h"

namespace {

const char* const EXPORT_USAGE =
    "usage: talveno export [--format=csv|ledger] [--account NAME] [DIR]\n";

constexpr int STATUS_BAD = 2;

int usage_error(const char* what) {
    std::fprintf(stderr, "talveno export: %s\n%s", what, EXPORT_USAGE);
    return STATUS_BAD;
}

// The whole text at once, so a failure leaves nothing half written unnoticed.
int write_out(const std::string& text) {
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() ||
        std::fflush(stdout) != 0) {
        std::fprintf(stderr, "talveno export: cannot write the standard output\n");
        return STATUS_BAD;
    }
    return 0;
}

}  // namespace

int export_command(int argc, char** argv) {
    enum { OPT_FORMAT = 1, OPT_ACCOUNT, OPT_HELP };
    static const option OPTIONS[] = {{"format", required_argument, nullptr, OPT_FORMAT},
                                     {"account", required_argument, nullptr, OPT_ACCOUNT},
                                     {"help", no_argument, nullptr, OPT_HELP},
                                     {nullptr, 0, nullptr, 0}};
    std::string format = "csv";
    std::string account = DEFAULT_LEDGER_ACCOUNT;
    bool account_given = false;
    optind = 0;  // a fresh scan: the front door may have used getopt already
    opterr = 0;
    for (;;) {
        int c = getopt_long(argc, argv, "", OPTIONS, nullptr);
        if (c == -1) break;
        if (c == OPT_FORMAT) {
            format = optarg;
        } else if (c == OPT_ACCOUNT) {
            account = optarg;
            account_given = true;
        } else if (c == OPT_HELP) {
            std::fputs(EXPORT_USAGE, stdout);
            return 0;
        } else {
            return usage_error("unknown option or missing value");
        }
    }
    if (format != "csv" && format != "ledger") return usage_error("--format takes csv or ledger");
    if (account_given && format != "ledger")
        return usage_error("--account goes with --format=ledger");
    if (!valid_ledger_account(account))
        return usage_error("--account needs a name without tabs, double blanks or ';'");
    if (argc - optind > 1) return usage_error("too many arguments");
    std::string dir = optind < argc ? argv[optind] : ".";

    AccountSeries series;
    std::string error;
    int status = read_series_between_saves(dir, series, error);
    if (status != 0) {
        std::fprintf(stderr, "talveno export: %s\n", plain_text(error).c_str());
        return status;
    }
    std::string text;
    if (format == "csv") {
        text = export_csv_text(series);
    } else if (export_ledger_text(series, account, text, error) != 0) {
        std::fprintf(stderr, "talveno export: %s\n", plain_text(error).c_str());
        return STATUS_BAD;
    }
    return write_out(text);
}
