/*
 * Turns a finished reconciliation into the text of the report, without printing it or changing its
 * input. The statement's items are sorted into sections by their kind of match, the lines are
 * measured so that the columns align, and the balance figures follow, with the bank's form where a
 * difference is known. result.items runs parallel to statement.items, so both have to come from
 * the same reconcile. Outstanding rows are not stored as lines but built from the result when they
 * are needed.
 */
#include "reconcile/report.h"

#include <algorithm>
#include <cstdio>

#include "console/exit_status.h"
#include "console/plain_text.h"
#include "register/money.h"
#include "series/comment_utf8.h"

namespace {

// One report line as columns: where, check number, amount, then free text.
struct Line {
    std::string where;
    std::string number;
    std::string amount;
    std::string amount2;  // the statement's, where the amounts differ
    std::string rest;
};

// r.file indexes series.files, so file 0 named checking.act and row 12 give "checking.act row 12".
std::string row_name(const AccountSeries& series, const RowRef& r) {
    return series.files[static_cast<size_t>(r.file)].name + " row " + std::to_string(r.row);
}

std::string check_text(uint32_t number) {
    // 0 stands for no check number and leaves the column blank; 57 becomes 0057, and 12345 is
    // printed in full.
    if (number == 0) return std::string();
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04u", number);
    return buf;
}

std::string date_text(const StatementItem& item) {
    // Ten spaces, as wide as a printed date, keep the descriptions aligned.
    if (!item.has_date) return "          ";
    char buf[48];
    std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", item.date.month, item.date.day,
                  item.date.year);
    return buf;
}

std::string base_name(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string statement_place(const Statement& st, const StatementItem& item) {
    std::string name = plain_text(base_name(st.path));
    return item.line > 0 ? name + " line " + std::to_string(item.line) : name;
}

struct Section {
    const char* title;
    std::vector<Line> lines;
    bool always;  // shown with its count of 0 too
};

std::string pad_right(const std::string& s, size_t width) {
    return s.size() >= width ? s : s + std::string(width - s.size(), ' ');
}

std::string pad_left(const std::string& s, size_t width) {
    return s.size() >= width ? s : std::string(width - s.size(), ' ') + s;
}

// The order here is the order of the sections in the report, and the table in
// format_reconcile_report has to list its titles in the same order, since it is indexed with these
// values.
enum {
    SEC_MARKED,
    SEC_UNMARKED,
    SEC_DIFFERS,
    SEC_MISSING,
    SEC_MARKED_BEFORE,
    SEC_PENDING,
    SEC_OUTSTANDING,
    SECTION_COUNT
};

Line statement_line(const Statement& statement, const StatementItem& item) {
    return Line{statement_place(statement, item), check_text(item.check_number),
                register_money_text(item.amount), "",
                date_text(item) + "  " + plain_text(item.description)};
}

// An outstanding row's line, made when it is written: a long series has
// hundreds of thousands.
Line outstanding_line(const AccountSeries& series, const RowRef& r) {
    const Entry& e = entry_at(series, r);
    return Line{row_name(series, r), check_text(e.number), register_money_text(e.amount), "",
                comment_utf8(e.comment)};
}

// Each item and pending item in its section; the outstanding rows are
// written from the result itself.
void fill_sections(const AccountSeries& series, const Statement& statement,
                   const Reconciliation& result, Section* sections) {
    for (size_t i = 0; i < statement.items.size(); ++i) {
        const StatementItem& item = statement.items[i];
        const ItemMatch& m = result.items[i];
        // Handled first because such an item has no register row: m.row must not be looked up for
        // it.
        if (m.kind == NOT_IN_REGISTER) {
            sections[SEC_MISSING].lines.push_back(statement_line(statement, item));
            continue;
        }
        if (m.kind == ONLY_MARKED_BEFORE) {
            Line line = statement_line(statement, item);
            line.rest += "  (marked before: " + row_name(series, m.row) + ")";
            sections[SEC_MARKED_BEFORE].lines.push_back(line);
            continue;
        }
        const Entry& e = entry_at(series, m.row);
        // Place, check number and amount come from the register row, date and description from the
        // statement, so one line shows both sides of the pair.
        Line line{row_name(series, m.row), check_text(e.number), register_money_text(e.amount), "",
                  date_text(item) + "  " + plain_text(item.description)};
        if (m.kind == AMOUNT_DIFFERS) {
            line.amount2 = register_money_text(item.amount);
            sections[SEC_DIFFERS].lines.push_back(line);
        } else {
            // Whatever kind is left counts as not yet marked, so a new kind of match needs its own
            // branch above.
            sections[m.kind == MATCHED_MARKED ? SEC_MARKED : SEC_UNMARKED].lines.push_back(line);
        }
    }
    for (const StatementItem& item : statement.pending)
        sections[SEC_PENDING].lines.push_back(statement_line(statement, item));
}

// The lines above the sections: the statement, the account, and what the
// statement says of itself.
std::string report_head(const AccountSeries& series, const Statement& statement) {
    std::string out;
    if (!statement.warning.empty()) out += statement.warning + "\n";
    out += "Statement: " + plain_text(statement.path) + " (" + statement.format + "), " +
           std::to_string(statement.items.size()) +
           (statement.items.size() == 1 ? " item\n" : " items\n");
    // Needs at least one file in the series, as front() on an empty vector is undefined.
    out += "Account:   " + account_path(series.dir, series.files.front().name);
    if (series.files.size() > 1) out += " to " + series.files.back().name;
    out += " (" + std::to_string(series.files.size()) +
           (series.files.size() == 1 ? " file)\n" : " files)\n");
    if (!statement.skipped_note.empty()) out += statement.skipped_note + "\n";
    std::string name = plain_text(base_name(statement.path));
    // For example, a balance of 100.00 followed by an item of -20.00 with balance 75.00 is a
    // break: 75.00 less -20.00 is 95.00, not 100.00, so 5.00 went out unlisted.
    for (const BalanceBreak& b : statement.breaks)
        out += "The statement's balances break at " + name + " line " + std::to_string(b.line) +
               ": the balance before it is " + register_money_text(b.expected) +
               ", its balance less its amount " + register_money_text(b.found) +
               " (an item left out or listed twice)\n";
    return out;
}

// Widths only grow from these minimums; 4 is the width of a zero-padded check number. The
// register's and the statement's amount share one width, so a differing pair is set in two equal
// columns.
struct Widths {
    size_t where = 0, number = 4, amount = 8;
    void fit(const Line& l) {
        where = std::max(where, l.where.size());
        number = std::max(number, l.number.size());
        amount = std::max({amount, l.amount.size(), l.amount2.size()});
    }
};

void write_line(std::string& out, const Line& l, const Widths& w) {
    // Amounts align on their sign; where they differ the statement's follows.
    std::string amount = pad_left(l.amount, w.amount);
    if (!l.amount2.empty()) amount += "  " + pad_left(l.amount2, w.amount);
    std::string text = "  " + pad_right(l.where, w.where) + "  " + pad_right(l.number, w.number) +
                       "  " + amount + "  " + l.rest;
    while (!text.empty() && text.back() == ' ') text.pop_back();
    out += text + "\n";
}

std::string section_text(const AccountSeries& series, const Reconciliation& result,
                         Section* sections) {
    // All sections are measured before any is written, so the columns line up down the whole
    // report.
    Widths w;
    for (int i = 0; i < SECTION_COUNT; ++i)
        for (const Line& l : sections[i].lines) w.fit(l);
    // These lines are made, measured and dropped, then made again for writing: more work, but no
    // list of them in memory.
    for (const RowRef& r : result.outstanding) w.fit(outstanding_line(series, r));
    std::string out;
    for (int i = 0; i < SECTION_COUNT; ++i) {
        const Section& s = sections[i];
        // fill_sections leaves the outstanding section's lines empty, so its count comes from the
        // result, and the loop over s.lines below writes nothing for it.
        size_t count = i == SEC_OUTSTANDING ? result.outstanding.size() : s.lines.size();
        if (!s.always && count == 0) continue;
        out += '\n';
        out += s.title;
        out += ": " + std::to_string(count) + "\n";
        for (const Line& l : s.lines) write_line(out, l, w);
        if (i == SEC_OUTSTANDING)
            for (const RowRef& r : result.outstanding)
                write_line(out, outstanding_line(series, r), w);
    }
    return out;
}

// The label column fits the longest label used, 33 characters, and values end at column 48; a
// longer value would push past it rather than be cut.
void figure(std::string& out, const std::string& label, const std::string& value) {
    out += pad_right(label, 34) + pad_left(value, 14) + "\n";
}

// The reconciliation as banks print it: the bank's side, then the register's.
std::string bank_form_text(const Statement& statement, const Reconciliation& result) {
    const BankForm& b = result.bank;
    std::string out = "\nAs the bank reconciles it:\n";
    auto money = [](const Money& m) { return register_money_text(m); };
    figure(out, "  Statement ending balance", money(statement.ending_balance));
    figure(out, "  + deposits in transit", money(b.deposits_in_transit));
    figure(out, "  - outstanding checks and debits", money(b.outstanding));
    figure(out, "  = adjusted bank balance", money(b.adjusted_bank));
    figure(out, "  Register balance of every row", money(b.register_total));
    figure(out, "  + items the register lacks", money(b.missing));
    figure(out, "  + amount differences", money(b.differences));
    figure(out, "  = adjusted register balance", money(b.adjusted_register));
    // Both parts are tested because an amount under a dollar has dollars 0: 0.37 left over would
    // otherwise be reported as agreement.
    if (b.unexplained.dollars != 0 || b.unexplained.cents != 0)
        figure(out, "  Left that no item explains", money(b.unexplained));
    else
        out += "  The two agree: every difference is explained by the items above.\n";
    return out;
}

}  // namespace

std::string format_reconcile_report(const AccountSeries& series, const Statement& statement,
                                    const Reconciliation& result) {
    // The two entries with false disappear from the report when they are empty; the others show a
    // count of 0, so the reader sees that nothing was found.
    Section sections[SECTION_COUNT] = {
        {"Matched, already marked", {}, true},
        {"Matched, not yet marked (--mark marks these)", {}, true},
        {"Amount differs (register, then statement)", {}, true},
        {"On the statement, not in the register", {}, true},
        {"Only a row marked before has this amount (a difference, not a match)", {}, false},
        {"Pending at the bank (never matched)", {}, false},
        {"In the register, not marked and not on the statement (outstanding)", {}, true},
    };
    fill_sections(series, statement, result, sections);
    std::string out =
        report_head(series, statement) + section_text(series, result, sections) + "\n";
    figure(
        out, "Statement ending balance:",
        statement.has_ending_balance ? register_money_text(statement.ending_balance) : "not given");
    figure(out, "Register balance now:", register_money_text(result.balance_now));
    figure(out, "Register balance after marking:", register_money_text(result.balance_after));
    // has_difference keeps an unknown difference apart from one of 0.00.
    figure(out, "Difference:",
           result.has_difference ? register_money_text(result.difference) : "unknown");
    if (!statement.has_ending_balance)
        out += "The statement gives no ending balance; --ending-balance AMOUNT supplies it.\n";
    // bank_form_text prints the ending balance without asking whether there is one, so it is kept
    // to results that have a difference.
    if (result.has_difference) out += bank_form_text(statement, result);
    // Follows the status, not the difference alone: a difference of 0.00 does not by itself give
    // "Reconciled." The command returns the same status, so the last line and the exit status
    // agree.
    out += result.status == EXIT_NORMAL ? "Reconciled.\n" : "Differences remain.\n";
    return out;
}
