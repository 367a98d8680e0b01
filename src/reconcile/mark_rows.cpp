#include "reconcile/mark_rows.h"

#include <algorithm>
#include <cstring>

#include "console/exit_status.h"
#include "files/account_file.h"
#include "files/file_names.h"
#include "files/save.h"
#include "files/transaction.h"
#include "register/money.h"

namespace {

std::string row_name(const SeriesFile& f, int row) {
    return f.name + " row " + std::to_string(row);
}

// What marking may change is the marks and the balances; anything else
// differing means the stored series was not what the recomputation makes
// of it, and it is not this command's to rewrite.
bool only_marks_and_balances_changed(const SeriesFile& before, const Register& after,
                                     std::string& error) {
    // Checked first, so that the loop below compares rows that still line up.
    if (after.entry_count != before.data.entry_count) {
        error = before.name + ": the number of rows would change";
        return false;
    }
    for (int i = 0; i <= before.last_row; ++i) {
        const Entry& a = before.data.slots[i];
        const Entry& b = after.slots[i];
        const char* what = nullptr;
        if (a.number != b.number)
            what = "check number";
        else if (!money_equal(a.amount, b.amount))
            what = "amount";
        else if (!money_equal(a.total, b.total))
            what = "total";
        else if (std::strncmp(a.comment, b.comment, 19) != 0)
            what = "comment";
        if (what != nullptr) {
            error = row_name(before, i) + ": its stored " + what +
                    " is not what the program computes from the rows before it; open the "
                    "account in talveno and save it before marking";
            return false;
        }
    }
    return true;
}

// Every transaction's total and balance as the recomputation makes them from
// the row above: a file that --mark does not rewrite is still checked, so
// that a figure the program would change is never taken as the truth.
bool stored_figures_recomputed(const SeriesFile& file, std::string& error) {
    const Entry* slots = file.data.slots;
    for (int i = 1; i < file.transactions_end; ++i) {
        const Entry& e = slots[i];
        Money total = add_money(slots[i - 1].total, e.amount);
        Money balance =
            e.mark == ' ' ? slots[i - 1].balance : add_money(slots[i - 1].balance, e.amount);
        const char* what = !money_equal(total, e.total)       ? "total"
                           : !money_equal(balance, e.balance) ? "balance"
                                                              : nullptr;
        if (what != nullptr) {
            error = row_name(file, i) + ": its stored " + what +
                    " is not what the program computes from the rows before it; open the "
                    "account in talveno and save it before marking";
            return false;
        }
    }
    return true;
}

}  // namespace

int mark_matched_rows(const AccountSeries& series, const Reconciliation& result, std::string& done,
                      std::string& error, MarkedFiles* unsaved) {
    std::vector<std::vector<int>> to_mark(series.files.size());
    size_t count = 0;
    for (const ItemMatch& m : result.items) {
        if (m.kind != MATCHED_UNMARKED) continue;
        to_mark[static_cast<size_t>(m.row.file)].push_back(m.row.row);
        ++count;
    }
    if (count == 0) {
        done = "\nNothing to mark; no file was changed.\n";
        return 0;
    }
    for (std::vector<int>& rows : to_mark) std::sort(rows.begin(), rows.end());
    if (!stored_figures_recomputed(series.files.back(), error)) return EXIT_REFUSED;

    std::vector<FileBytes> files;
    std::string names;
    bool carrying = false;  // an earlier file changed: this one takes its carry-over
    CarryOver carry{};
    // Each changed file in turn, worked on as the program works on the open
    // file; the last one worked on is the active file.
    Register work{};
    bool work_active = false;
    for (size_t f = 0; f < series.files.size(); ++f) {
        const SeriesFile& file = series.files[f];
        if (!carrying && to_mark[f].empty()) continue;
        work = file.data;
        work_active = file.active;
        // As the save of an earlier file brings this one up to date.
        if (carrying) take_carry_over(work, work_active, carry);
        // As the space bar marks a row and the amount editor lets it go.
        for (int a : to_mark[f]) {
            work.slots[a].mark = 'X';
            accumulate_row(work, BALANCE_COLUMN, a);
            apply_mark_change(work, work_active, a);
        }
        if (!only_marks_and_balances_changed(file, work, error)) return EXIT_REFUSED;
        if (!file.active) {
            // Without a check number, none is carried: the later files keep theirs.
            carry_over_of_register(work, carry);
            carrying = true;
        }
        stamp_save_time(work);
        mark_saved_rows(work, work_active);
        files.push_back(
            FileBytes{file.name, format_account_text(work, last_row(work, work_active)), true});
        names += (names.empty() ? "" : ", ") + file.name;
    }
    // The figure the report promised is the figure the saved files will show.
    int last = last_row(work, work_active);
    Money final_balance = work.slots[last < 0 ? 0 : last].balance;
    if (!work_active || !same_amount(final_balance, result.balance_after)) {
        error = "the balance after marking would be " + register_money_text(final_balance) +
                ", not " + register_money_text(result.balance_after) +
                "; open the account in talveno and save it before marking";
        return EXIT_REFUSED;
    }
    if (unsaved != nullptr) {
        *unsaved = MarkedFiles{files, count};
        return 0;
    }
    int saved = save_files_together(files, OLD_FILE_NAME, BAD_FILE_NAME);
    if (saved == WRITE_FAILED) {
        error = "nothing was marked: " + write_problem.file + " could not be saved (" +
                write_problem_reason() + ")";
        return EXIT_REFUSED;
    }
    if (saved == WRITE_NOT_DURABLE) {
        error = "the marks are saved in " + names + ", but the disk did not confirm it (" +
                write_problem_reason() + ")";
        return EXIT_REFUSED;
    }
    if (saved == WRITE_UNFINISHED) {
        error = "the marks are recorded, but " + write_problem.file +
                " could not be put in place (" + write_problem_reason() +
                "); the next start of talveno or of this command finishes the save";
        return EXIT_REFUSED;
    }
    done = "\nMarked " + std::to_string(count) + (count == 1 ? " row" : " rows") + " and saved " +
           names + "; the saved marks show as 'O'.\n";
    return 0;
}
