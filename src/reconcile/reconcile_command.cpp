#include "reconcile/reconcile_command.h"

#include <fcntl.h>
#include <getopt.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "console/plain_text.h"
#include "files/account_lock.h"
#include "files/transaction.h"
#include "reconcile/add_rows.h"
#include "reconcile/mark_rows.h"
#include "reconcile/matcher.h"
#include "reconcile/report.h"
#include "reconcile/statement.h"
#include "reconcile/statement_amount.h"
#include "reconcile/statement_text.h"
#include "series/account_series.h"
#include "series/series_reading.h"

namespace {

const char* const RECONCILE_USAGE =
    "usage: talveno reconcile [--mark] [--column ROLE=HEADER|ROLE=N]... [--decimal-comma]\n"
    "                         [--ending-balance AMOUNT] STATEMENT [DIR]\n";

const char* const RECONCILE_HELP =
    "Match a bank statement (OFX, QFX or CSV) with the account in DIR (default: here).\n"
    "\n"
    "  --mark                   also mark the matched rows and save the account\n"
    "  --column ROLE=HEADER     the CSV column with that header holds ROLE\n"
    "  --column ROLE=N          the CSV column at position N (1 = first) holds ROLE\n"
    "  --decimal-comma          read CSV amounts as 1.234,56\n"
    "  --ending-balance AMOUNT  the statement's ending balance, where the file has none\n"
    "  -i, --interactive        the statement beside the register on one screen, to\n"
    "                           accept the pairs with the keys and save them\n"
    "  --help                   this help\n"
    "\n"
    "ROLE is one of: date, amount, debit, credit, check, description, balance,\n"
    "status, type.\n"
    "Status: 0 reconciled, 1 differences remain, 2 usage error, unreadable statement\n"
    "or account, or a refused or failed --mark.\n";

constexpr int STATUS_BAD = 2;

int usage_error(const std::string& what) {
    std::fprintf(stderr, "talveno reconcile: %s\n%s", plain_text(what).c_str(), RECONCILE_USAGE);
    return STATUS_BAD;
}

int failure(const std::string& what, int status = STATUS_BAD) {
    std::fprintf(stderr, "talveno reconcile: %s\n", plain_text(what).c_str());
    return status;
}

// For --mark: the account directory becomes the current one, as the saves
// need, and the account's lock is taken before the series is read, so that
// what is marked is what was read. An interrupted save is finished first,
// as the program does at start.
int enter_account(const std::string& dir, std::string& error) {
    if (chdir(dir.c_str()) != 0) {
        error = "cannot open account directory " + dir + ": " + std::strerror(errno);
        return STATUS_BAD;
    }
    int lock = acquire_account_lock();
    if (lock == LOCK_NOT_WRITABLE) {
        error = "the account directory " + dir + " cannot be written: nothing can be saved there";
        return STATUS_BAD;
    }
    if (lock != LOCK_ACQUIRED) {
        error = account_lock_refusal(lock);
        while (!error.empty() && error.back() == '\n') error.pop_back();
        return STATUS_BAD;
    }
    int recovered = recover_interrupted_saves();
    if (recovered == RECOVER_UNTRUSTED || recovered == RECOVER_DAMAGED) {
        error = recovery_report();
        while (!error.empty() && error.back() == '\n') error.pop_back();
        return STATUS_BAD;
    }
    // A damaged record removed is said, as the program says it.
    std::fputs(recovery_report().c_str(), stderr);
    if (recovered != RECOVER_OK) {
        error = "an interrupted save in " + dir + " could not be finished: " + write_problem.file +
                ": " + write_problem_reason();
        return STATUS_BAD;
    }
    return 0;
}

// The directory the command was started in, given back when it ends.
struct StartDirectory {
    int fd;
    ~StartDirectory() {
        if (fd >= 0) {
            if (fchdir(fd) != 0) {
                // Nothing more is read or written by name after this point.
            }
            close(fd);
        }
    }
};

// --column ROLE=HEADER or ROLE=N; false with the reason in why.
bool add_column_option(const std::string& given, CsvOptions& csv, std::string& why) {
    size_t eq = given.find('=');
    if (eq == std::string::npos || eq + 1 == given.size()) {
        why = "--column takes ROLE=HEADER or ROLE=N";
        return false;
    }
    std::string role = given.substr(0, eq);
    if (!known_column_role(role)) {
        why = "--column: the roles are " + std::string(column_roles_text());
        return false;
    }
    std::string value = given.substr(eq + 1);
    if (value.find_first_not_of("0123456789") == std::string::npos &&
        (value.size() > 4 || std::stoi(value) == 0)) {
        why = "--column " + role + "=N: N is a column's position, 1 for the first";
        return false;
    }
    csv.columns.emplace_back(role, value);
    return true;
}

}  // namespace

int (*reconcile_screen_hook)(AccountSeries& series, Statement& statement) = nullptr;

int reconcile_command(int argc, char** argv) {
    enum {
        OPT_MARK = 1,
        OPT_COLUMN,
        OPT_DECIMAL_COMMA,
        OPT_ENDING,
        OPT_HELP,
        OPT_ADD,
        OPT_SCREEN = 'i'
    };
    static const option OPTIONS[] = {{"mark", no_argument, nullptr, OPT_MARK},
                                     {"column", required_argument, nullptr, OPT_COLUMN},
                                     {"decimal-comma", no_argument, nullptr, OPT_DECIMAL_COMMA},
                                     {"ending-balance", required_argument, nullptr, OPT_ENDING},
                                     {"help", no_argument, nullptr, OPT_HELP},
                                     {"add", no_argument, nullptr, OPT_ADD},
                                     {"interactive", no_argument, nullptr, OPT_SCREEN},
                                     {nullptr, 0, nullptr, 0}};
    bool mark = false;
    bool add = false;
    bool screen = false;
    CsvOptions csv{false, {}};
    bool ending_given = false;
    std::string ending_text;
    optind = 0;  // a fresh scan: the front door may have used getopt already
    opterr = 0;
    for (;;) {
        int c = getopt_long(argc, argv, "i", OPTIONS, nullptr);
        if (c == -1) break;
        if (c == OPT_MARK) {
            mark = true;
        } else if (c == OPT_SCREEN) {
            screen = true;
        } else if (c == OPT_COLUMN) {
            std::string why;
            if (!add_column_option(optarg, csv, why)) return usage_error(why);
        } else if (c == OPT_DECIMAL_COMMA) {
            csv.decimal_comma = true;
        } else if (c == OPT_ENDING) {
            ending_given = true;
            ending_text = optarg;
        } else if (c == OPT_ADD) {
            add = true;
        } else if (c == OPT_HELP) {
            std::fputs(RECONCILE_USAGE, stdout);
            std::fputs(RECONCILE_HELP, stdout);
            return 0;
        } else {
            return usage_error("unknown option or missing value");
        }
    }
    if ((mark || add) && screen)
        return usage_error("-i saves from its screen: no --mark or --add with it");
    if (screen && reconcile_screen_hook == nullptr) return failure("-i: no screen in this build");
    int operands = argc - optind;
    if (operands < 1) return usage_error("a statement file is needed");
    if (operands > 2) return usage_error("too many arguments");
    std::string statement_path = argv[optind];
    std::string dir = operands == 2 ? argv[optind + 1] : ".";
    Money ending{};
    if (ending_given && !parse_statement_amount(ending_text, csv.decimal_comma, ending))
        return usage_error("--ending-balance: \"" + printable_text(ending_text) +
                           "\" is not an amount");

    Statement statement;
    std::string error;
    if (read_statement(statement_path, csv, statement, error) != 0) return failure(error);
    if (ending_given) {
        statement.has_ending_balance = true;
        statement.ending_balance = ending;
    }
    StartDirectory start{-1};
    AccountSeries series;
    if (mark || add || screen) {
        start.fd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (enter_account(dir, error) != 0) return failure(error);
        int status = read_account_series(".", series, error);
        if (status != 0) return failure(dir == "." ? error : account_path(dir, error), status);
        series.dir = dir;
        if (screen) return reconcile_screen_hook(series, statement);
    } else {
        int status = read_series_between_saves(dir, series, error);
        if (status != 0) return failure(error, status);
    }

    Reconciliation result;
    reconcile_statement(series, statement, result);
    std::string report = format_reconcile_report(series, statement, result);
    if (add) {
        std::string added;
        if (add_statement_and_mark(series, statement, result, mark, added, error) != 0) {
            std::fputs(plain_text(report, PLAIN_FOR_STREAM, true).c_str(), stdout);
            std::fflush(stdout);
            return failure(error);
        }
        report += added;
    } else if (mark) {
        std::string marked;
        if (mark_matched_rows(series, result, marked, error) != 0) {
            std::fputs(plain_text(report, PLAIN_FOR_STREAM, true).c_str(), stdout);
            std::fflush(stdout);
            return failure(error);
        }
        report += marked;
    }
    // Names and comments from the account's files reach the terminal too.
    report = plain_text(report, PLAIN_FOR_STREAM, true);
    if (std::fwrite(report.data(), 1, report.size(), stdout) != report.size() ||
        std::fflush(stdout) != 0)
        return failure("cannot write the standard output");
    return result.status;
}
