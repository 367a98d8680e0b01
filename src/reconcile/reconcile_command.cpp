/*
 * Takes one reconcile from the command line to an exit status: options are checked and the
 * statement is parsed before the account is touched, then the series is read, matched and reported
 * on standard output. A request that may save (--mark, --add or -i) first changes into the account
 * directory and takes its lock, while a plain report stays where it started. That is why the
 * statement comes first: its path may be relative to the starting directory. Helpers hand back a
 * status with an error text, and reconcile_command prints that text.
 */
#include "reconcile/reconcile_command.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "console/exit_status.h"
#include "console/plain_text.h"
#include "files/account_lock.h"
#include "files/transaction.h"
#include "options/command_options.h"
#include "reconcile/add_rows.h"
#include "reconcile/mark_rows.h"
#include "reconcile/matcher.h"
#include "reconcile/report.h"
#include "reconcile/statement.h"
#include "reconcile/statement_fields.h"
#include "register/money.h"
#include "series/account_series.h"
#include "series/series_reading.h"

namespace {

// Ids from 256 up lie above any character code, so an option without a short letter cannot collide
// with one that has it, such as 'i'.
enum { OPT_MARK = 256, OPT_ADD, OPT_COLUMN, OPT_DECIMAL_COMMA, OPT_ENDING, OPT_SCREEN = 'i' };
const CommandOption RECONCILE_OPTIONS[] = {
    {OPT_MARK, "mark", 0, nullptr, "also mark the matched rows and save the account"},
    {OPT_ADD, "add", 0, nullptr,
     "also type in the items the register lacks at the\n"
     "end of checking.act, and save the account"},
    {OPT_COLUMN, "column", 0, "ROLE=HEADER",
     "the CSV column with that header holds ROLE;\n"
     "ROLE=N: the column at position N (1 = first)"},
    {OPT_DECIMAL_COMMA, "decimal-comma", 0, nullptr, "read CSV amounts as 1.234,56"},
    {OPT_ENDING, "ending-balance", 0, "AMOUNT",
     "the statement's ending balance, where the file\n"
     "has none"},
    {OPT_SCREEN, "interactive", 'i', nullptr,
     "the statement beside the register on one screen,\n"
     "to accept the pairs with the keys and save them"},
    {OPTION_HELP, "help", 'h', nullptr, "print this help and exit"},
    {0, nullptr, 0, nullptr, nullptr},
};
const CommandHelp RECONCILE = {
    "reconcile", "[OPTIONS] STATEMENT [DIR]",
    "Matches a bank statement (OFX, QFX or CSV) with the account in DIR (default:\n"
    "the current directory).\n",
    RECONCILE_OPTIONS,
    "ROLE is one of: date, amount, debit, credit, check, description, balance,\n"
    "status, type.\n"
    "Status: 0 reconciled, 1 differences remain, 2 usage error, unreadable statement\n"
    "or account, or a refused or failed --mark or --add.\n"};

int usage_error(const std::string& what) {
    return command_usage_error(RECONCILE, plain_text(what), stderr);
}

int failure(const std::string& what, int status = EXIT_REFUSED) {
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
        return EXIT_REFUSED;
    }
    int lock = acquire_account_lock();
    if (lock == LOCK_NOT_WRITABLE) {
        error = "the account directory " + dir + " cannot be written: nothing can be saved there";
        return EXIT_REFUSED;
    }
    // Any other lock result brings its own text; its trailing newlines are cut because failure()
    // adds one.
    if (lock != LOCK_ACQUIRED) {
        error = account_lock_refusal(lock);
        while (!error.empty() && error.back() == '\n') error.pop_back();
        return EXIT_REFUSED;
    }
    int recovered = recover_interrupted_saves();
    if (recovered == RECOVER_UNTRUSTED || recovered == RECOVER_DAMAGED) {
        error = recovery_report();
        while (!error.empty() && error.back() == '\n') error.pop_back();
        return EXIT_REFUSED;
    }
    // A damaged record removed is said, as the program says it.
    std::fputs(recovery_report().c_str(), stderr);
    // Tested after the recovery report is printed, so a save that could not be finished still
    // shows that report first.
    if (recovered != RECOVER_OK) {
        error = "an interrupted save in " + dir + " could not be finished: " + write_problem.file +
                ": " + write_problem_reason();
        return EXIT_REFUSED;
    }
    return 0;
}

// The directory the command was started in, given back when it ends.
struct StartDirectory {
    // -1 when nothing was opened, as for a plain report, and the destructor then does nothing.
    // Pass the struct by reference: a copy would close the same descriptor twice.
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
    // The first '=' splits, so a header may hold more of them: amount=Net=EUR gives the role
    // amount and the header Net=EUR.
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
    // A value of digits alone is a position, so a header made of digits cannot be named by its
    // text. The length is tested before std::stoi, which would throw on a number too large for
    // int: 0012 passes as 12, while 0 and 00012 are refused.
    if (value.find_first_not_of("0123456789") == std::string::npos &&
        (value.size() > 4 || std::stoi(value) == 0)) {
        why = "--column " + role + "=N: N is a column's position, 1 for the first";
        return false;
    }
    csv.columns.emplace_back(role, value);
    return true;
}

// What the command line asks of a reconcile.
struct ReconcileRequest {
    bool mark = false;
    bool add = false;
    bool screen = false;  // -i
    CsvOptions csv{false, {}};
    // Kept apart from ending, since a balance of zero is a valid one to give.
    bool ending_given = false;
    Money ending{};
    std::string statement_path;
    std::string dir = ".";
};

// -1 with the request filled, or the status of a refused command line or
// of --help.
int read_request(int argc, char** argv, ReconcileRequest& request) {
    std::vector<ParsedOption> options;
    int first = 0;
    int status = parse_command_options(RECONCILE, argc, argv, false, options, first, stderr);
    if (status != -1) return status;
    // Parsed after the loop, because --decimal-comma may come later on the line than
    // --ending-balance and changes how 1.234,56 is read. Given twice, the last one counts.
    std::string ending_text;
    for (const ParsedOption& o : options) {
        std::string why;
        if (o.id == OPTION_HELP) return write_command_help(RECONCILE, stdout, stderr);
        if (o.id == OPT_MARK) request.mark = true;
        if (o.id == OPT_ADD) request.add = true;
        if (o.id == OPT_SCREEN) request.screen = true;
        if (o.id == OPT_DECIMAL_COMMA) request.csv.decimal_comma = true;
        if (o.id == OPT_COLUMN && !add_column_option(o.value, request.csv, why))
            return usage_error(why);
        if (o.id == OPT_ENDING) {
            request.ending_given = true;
            ending_text = o.value;
        }
    }
    if ((request.mark || request.add) && request.screen)
        return usage_error("-i saves from its screen: no --mark or --add with it");
    // Refused before any file is opened; reconcile_command later calls the hook without testing it
    // again.
    if (request.screen && reconcile_screen_hook == nullptr)
        return failure("-i: no screen in this build");
    int operands = argc - first;
    if (operands < 1) return usage_error("a statement file is needed");
    if (operands > 2) return usage_error("too many arguments");
    request.statement_path = argv[first];
    if (operands == 2) request.dir = argv[first + 1];
    if (request.ending_given &&
        !parse_statement_amount(ending_text, request.csv.decimal_comma, request.ending))
        return usage_error("--ending-balance: \"" + ending_text + "\" is not an amount");
    return -1;
}

// The series as the request needs it: under the account's lock, from its
// directory, for --mark and --add; else read between saves.
int read_series_for(const ReconcileRequest& request, StartDirectory& start, AccountSeries& series,
                    std::string& error) {
    // -i takes the locked path too, since its screen can save.
    if (!request.mark && !request.add && !request.screen)
        return read_series_between_saves(request.dir, series, error);
    // Opened before enter_account, after which "." would be the account directory.
    start.fd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (enter_account(request.dir, error) != 0) return EXIT_REFUSED;
    int status = read_account_series(".", series, error);
    // The series was read as ".", so the directory the user typed is put back into the error and
    // into series.dir. From here series.dir serves as text to show: a relative one no longer
    // resolves from the current directory.
    if (status != 0 && request.dir != ".") error = account_path(request.dir, error);
    series.dir = request.dir;
    return status;
}

}  // namespace

int (*reconcile_screen_hook)(AccountSeries& series, Statement& statement) = nullptr;

int reconcile_command(int argc, char** argv) {
    ReconcileRequest request;
    int status = read_request(argc, argv, request);
    if (status != -1) return status;

    Statement statement;
    std::string error;
    if (read_statement(request.statement_path, request.csv, statement, error) != 0)
        return failure(error);
    // The figure from the command line replaces one the file may hold.
    if (request.ending_given) {
        statement.has_ending_balance = true;
        statement.ending_balance = request.ending;
    }
    // Lives in this function so that each return below, failed ones included, runs its destructor;
    // declared before series, it is destroyed after it.
    StartDirectory start{-1};
    AccountSeries series;
    status = read_series_for(request, start, series, error);
    if (status != 0) return failure(error, status);
    if (request.screen) return reconcile_screen_hook(series, statement);

    Reconciliation result;
    reconcile_statement(series, statement, result);
    // Built before a save, so the sections show the register as it was read; what the save did is
    // appended from done.
    std::string report = format_reconcile_report(series, statement, result);
    if (request.add || request.mark) {
        std::string done;
        int saved = request.add ? add_statement_and_mark(series, result, request.mark, done, error)
                                : mark_matched_rows(series, result, done, error);
        // The report is still worth having when the save fails. It is printed and flushed first so
        // that it comes before the error where both streams reach one terminal.
        if (saved != 0) {
            std::fputs(plain_text(report, PLAIN_FOR_STREAM, true).c_str(), stdout);
            std::fflush(stdout);
            return failure(error);
        }
        report += done;
    }
    // Names and comments from the account's files reach the terminal too.
    report = plain_text(report, PLAIN_FOR_STREAM, true);
    // fwrite may only fill the buffer, so a full disk can show up as late as the flush. A save
    // made above stands even when this fails.
    if (std::fwrite(report.data(), 1, report.size(), stdout) != report.size() ||
        std::fflush(stdout) != 0)
        return failure("cannot write the standard output");
    return result.status;
}
