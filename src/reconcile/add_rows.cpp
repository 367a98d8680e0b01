#include "reconcile/add_rows.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>
#include <utility>

#include "console/cp437.h"
#include "console/exit_status.h"
#include "files/account_file.h"
#include "files/file_names.h"
#include "files/save.h"
#include "files/series.h"
#include "register/money.h"
#include "series/comment_utf8.h"

namespace {

constexpr int LAST_SLOT = FILE_CAPACITY - 1;
constexpr size_t COMMENT_PLACES = 19;
constexpr uint32_t LAST_CHECK_NUMBER = 9999;
// Seven dollar digits: the most the amount editor lets the user type.
constexpr uint32_t MOST_TYPED_DOLLARS = 9999999;

// The bank's text as comment bytes, each character the byte the screen
// shows it with: ASCII, or a letter or sign of the code page above 127.
// Control characters and runs of blanks become one blank (the field is
// short); whatever has no byte, or is not UTF-8, is '?'.
std::string comment_bytes(const std::string& text) {
    std::string out;
    auto blank = [&] {
        if (!out.empty() && out.back() != ' ') out += ' ';
    };
    size_t i = 0;
    while (i < text.size()) {
        char32_t u = 0;
        size_t len = utf8_at(text, i, u);
        if (len == 0) {
            out += '?';
            ++i;
            continue;
        }
        i += len;
        if (u <= 0x20 || u == 0x7F || (u >= 0x80 && u <= 0xA0) || u == 0x2028 || u == 0x2029) {
            blank();
        } else if (u < 0x7F) {
            out += static_cast<char>(u);
        } else {
            int b = cp437_from_unicode(u);
            out += b >= 0x80 && b < 0xFF ? static_cast<char>(b) : '?';
        }
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// "MM/DD " as Alt-D types the date, then the description, cut to the field.
std::string comment_for(const StatementItem& item) {
    std::string text;
    if (item.has_date) {
        char date[16];
        std::snprintf(date, sizeof date, "%02d/%02d ", item.date.month, item.date.day);
        text = date;
    }
    text += comment_bytes(item.description);
    if (text.size() > COMMENT_PLACES) text.resize(COMMENT_PLACES);
    return text;
}

bool is_check(const StatementItem& item) {
    return item.amount.sign == '-' && item.check_number != 0;
}

// The check after 9999 is 0, as for every new-entry row.
uint16_t number_after(uint16_t n) {
    return static_cast<uint16_t>(n + 1 == 10000 ? 0 : n + 1);
}

std::string item_place(const StatementItem& item) {
    return item.line > 0 ? "the item of line " + std::to_string(item.line) : "an item";
}

FileBytes* file_in(AddPlan& plan, const std::string& name) {
    for (FileBytes& f : plan.files)
        if (f.name == name) return &f;
    return nullptr;
}

// The file's text in the change: in place of what marking gave it, or new at the end.
void put_file(AddPlan& plan, const std::string& name, const std::string& bytes, bool rotate) {
    if (FileBytes* f = file_in(plan, name)) {
        f->bytes = bytes;
        return;
    }
    plan.files.push_back(FileBytes{name, bytes, rotate});
}

// As a save writes a file: stamped now, its marks turned to 'O'.
std::string saved_text(Register& file, bool active) {
    stamp_save_time(file);
    mark_saved_rows(file, active);
    return format_account_text(file, last_row(file, active));
}

// The full active file in work closed under the next number, as the
// continuation closes it, with the closed file before it naming it as its
// next; work then holds the new active file: the carry-over row and
// the new-entry row offering the number slot 500 was given.
int close_full_active(Register& work, AddPlan& plan, std::string& closed_out, std::string& error) {
    char taken[13] = "";
    int refusal = closing_refusal(work, taken);
    if (refusal == CLOSE_SERIES_FULL) {
        error = "checking.act is full, and no file can be closed after checking.999";
        return EXIT_REFUSED;
    }
    if (refusal == CLOSE_NAME_TAKEN) {
        error = std::string("checking.act is full, and it cannot be closed: ") + taken +
                " already exists";
        return EXIT_REFUSED;
    }
    bool first = std::strcmp(work.prev_file, ACTIVE_FILE_NAME) == 0;
    std::string earlier = work.prev_file;
    if (!first && !is_series_name(work.prev_file)) {
        error = "checking.act names a previous file that is no file of the series";
        return EXIT_REFUSED;
    }
    char closed[13];
    closed_file_name(closed, static_cast<unsigned long>(next_file_number(work)));
    const uint16_t offered = work.slots[LAST_SLOT + 1].number;

    work.entry_count = FILE_CAPACITY;
    CarryOver carry{};
    if (!carry_over_of_register(work, carry)) {
        error =
            "checking.act is full, and it cannot be closed: none of its rows has a check number";
        return EXIT_REFUSED;
    }
    std::string closed_text = saved_text(work, false);

    if (!first) {
        std::string text;
        if (const FileBytes* f = file_in(plan, earlier)) {
            text = f->bytes;
        } else if (read_account_bytes(earlier.c_str(), text, false) != 0) {
            error = earlier + " cannot be read: " + std::strerror(errno);
            return EXIT_REFUSED;
        }
        std::string relinked;
        if (!relink_account_text(text, closed, relinked)) {
            error = earlier + ": its first line is not what the program writes";
            return EXIT_REFUSED;
        }
        put_file(plan, earlier, relinked, false);
    }
    put_file(plan, closed, closed_text, true);

    std::snprintf(work.prev_file, sizeof work.prev_file, "%s", closed);
    Entry* s = work.slots;
    s[0].total = carry.total;
    s[0].balance = carry.balance;
    s[0].number = carry.number;
    s[0].mark = ' ';
    s[0].amount = make_money('+', 0, 0);
    std::snprintf(s[0].comment, sizeof s[0].comment, "%s", "Carry-over.");
    s[1].amount = s[0].amount;
    s[1].total = s[0].total;
    s[1].balance = s[0].balance;
    s[1].mark = ' ';
    s[1].number = offered;
    std::snprintf(s[1].comment, sizeof s[1].comment, "%s", " ");
    work.entry_count = 1;
    closed_out = closed;
    return 0;
}

std::string check_text(uint16_t number) {
    if (number == 0) return std::string();
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04u", static_cast<unsigned>(number));
    return buf;
}

// One line per added row: where, check number, amount, comment.
std::string row_lines(const std::vector<AddedRow>& rows) {
    size_t where_w = 0, amount_w = 0;
    for (const AddedRow& r : rows) {
        where_w = std::max(where_w, r.file.size() + 5 + std::to_string(r.row).size());
        amount_w = std::max(amount_w, register_money_text(r.entry.amount).size());
    }
    std::string out;
    for (const AddedRow& r : rows) {
        std::string where = r.file + " row " + std::to_string(r.row);
        std::string amount = register_money_text(r.entry.amount);
        std::string line = "  " + where + std::string(where_w - where.size(), ' ') + "  " +
                           check_text(r.entry.number);
        line += std::string(4 - std::min<size_t>(4, check_text(r.entry.number).size()), ' ');
        line += "  " + std::string(amount_w - amount.size(), ' ') + amount + "  " +
                comment_utf8(r.entry.comment);
        while (line.back() == ' ') line.pop_back();
        out += line + "\n";
    }
    return out;
}

std::string rows_text(size_t n) {
    return std::to_string(n) + (n == 1 ? " row" : " rows");
}

}  // namespace

std::vector<StatementItem> items_to_add(const Reconciliation& result) {
    // Never a pending item, nor one whose only candidate is a row marked
    // before: the matcher keeps those out of this list.
    return result.not_in_register;
}

int plan_added_rows(const AccountSeries& series, const std::vector<StatementItem>& items, bool mark,
                    const MarkedFiles& marked, AddPlan& plan, std::string& error) {
    plan.files = marked.files;
    plan.rows.clear();
    if (series.files.empty() || !series.files.back().active) {
        error = "the account has no checking.act to add to";
        return EXIT_REFUSED;
    }
    // Nothing is added unless everything can be.
    for (const StatementItem& item : items) {
        if (item.amount.dollars > MOST_TYPED_DOLLARS) {
            error = item_place(item) + " is more than the register takes (9999999.99)";
            return EXIT_REFUSED;
        }
        if (is_check(item) && item.check_number > LAST_CHECK_NUMBER) {
            error = item_place(item) + " is check " + std::to_string(item.check_number) +
                    ", and the register keeps check numbers 1 to 9999";
            return EXIT_REFUSED;
        }
    }
    if (items.empty()) return 0;
    // By date, as the items happened; undated ones after, in the statement's order.
    std::vector<const StatementItem*> order;
    order.reserve(items.size());
    for (const StatementItem& item : items) order.push_back(&item);
    std::stable_sort(order.begin(), order.end(),
                     [](const StatementItem* x, const StatementItem* y) {
                         if (x->has_date != y->has_date) return x->has_date;
                         return x->has_date && compare_dates(x->date, y->date) < 0;
                     });

    // The active file as marking left it, or as it was read.
    Register work = series.files.back().data;
    if (const FileBytes* act = file_in(plan, ACTIVE_FILE_NAME)) {
        if (parse_account_text(work, act->bytes, nullptr) != 0) {
            error = "checking.act as marked cannot be read back";
            return EXIT_REFUSED;
        }
    }
    if (work.entry_count > LAST_SLOT) {
        error = "checking.act holds more rows than a file can";
        return EXIT_REFUSED;
    }

    std::set<uint16_t> taken;  // the numbers the added checks took
    size_t first_in_file = 0;  // the first row added to the file now active
    for (const StatementItem* item : order) {
        const int r = work.entry_count;  // the new-entry row
        Entry& e = work.slots[r];
        uint16_t offered = e.number;
        const bool check = is_check(*item);
        e.amount = item->amount;
        e.mark = mark ? 'X' : ' ';
        std::snprintf(e.comment, sizeof e.comment, "%s", comment_for(*item).c_str());
        // As the amount editor stores an amount completed on the new-entry row.
        accumulate_row(work, TOTAL_COLUMN, r);
        if (e.mark == ' ')
            e.balance = work.slots[r - 1].balance;
        else
            accumulate_row(work, BALANCE_COLUMN, r);
        ready_next_row(work, true, r, check);
        // The row keeps the bank's number, not the one offered, which moves
        // on only past the numbers added checks took.
        e.number = check ? static_cast<uint16_t>(item->check_number) : 0;
        if (check) taken.insert(e.number);
        while (taken.count(offered) != 0) offered = number_after(offered);
        work.slots[r + 1].number = offered;
        AddedRow added{ACTIVE_FILE_NAME, r, e};
        if (mark) added.entry.mark = 'O';
        plan.rows.push_back(added);
        if (r < LAST_SLOT) {
            work.entry_count = static_cast<uint16_t>(r + 1);
            continue;
        }
        std::string closed;
        if (close_full_active(work, plan, closed, error) != 0) return EXIT_REFUSED;
        for (size_t k = first_in_file; k < plan.rows.size(); ++k) plan.rows[k].file = closed;
        first_in_file = plan.rows.size();
    }
    plan.balance = work.slots[work.entry_count].balance;
    // The active file last, as every save of the series ends with it.
    std::string active_text = saved_text(work, true);
    std::vector<FileBytes> files;
    for (FileBytes& f : plan.files)
        if (f.name != ACTIVE_FILE_NAME) files.push_back(f);
    files.push_back(FileBytes{ACTIVE_FILE_NAME, active_text, true});
    plan.files = files;
    return 0;
}

int add_statement_rows(const AccountSeries& series, const std::vector<StatementItem>& items,
                       bool mark, const MarkedFiles& marked, std::string& done,
                       std::string& error) {
    AddPlan plan;
    if (plan_added_rows(series, items, mark, marked, plan, error) != 0) return EXIT_REFUSED;
    if (plan.files.empty()) {
        done = std::string(mark ? "\nNothing to mark or add; no file was changed.\n"
                                : "\nNothing to add; no file was changed.\n");
        return 0;
    }
    std::string names;
    for (const FileBytes& f : plan.files) names += (names.empty() ? "" : ", ") + f.name;
    int saved = save_files_together(plan.files, OLD_FILE_NAME, BAD_FILE_NAME);
    if (saved == WRITE_FAILED) {
        error = "nothing was added: " + write_problem.file + " could not be saved (" +
                write_problem_reason() + ")";
        return EXIT_REFUSED;
    }
    if (saved == WRITE_NOT_DURABLE) {
        error = "the rows are saved in " + names + ", but the disk did not confirm it (" +
                write_problem_reason() + ")";
        return EXIT_REFUSED;
    }
    if (saved == WRITE_UNFINISHED) {
        error = "the rows are recorded, but " + write_problem.file +
                " could not be put in place (" + write_problem_reason() +
                "); the next start of talveno or of this command finishes the save";
        return EXIT_REFUSED;
    }
    std::string text(1, '\n');
    if (mark) {
        text += "Marked ";
        text += rows_text(marked.rows);
        text += ", added ";
    } else {
        text += "Added ";
    }
    text += rows_text(plan.rows.size());
    text += " and saved ";
    text += names;
    text += mark ? "; the saved marks show as 'O'.\n" : ".\n";
    text += row_lines(plan.rows);
    // The figure to hold against the statement's, now that nothing is missing.
    if (mark && !plan.rows.empty()) {
        std::string label = "Register balance after adding:";
        std::string value = register_money_text(plan.balance);
        text += label + std::string(48 - label.size() - std::min<size_t>(14, value.size()), ' ') +
                value + "\n";
    }
    done = std::move(text);
    return 0;
}

int add_statement_and_mark(const AccountSeries& series, const Reconciliation& result, bool mark,
                           std::string& done, std::string& error) {
    MarkedFiles marked{{}, 0};
    std::string mark_done;
    if (mark && mark_matched_rows(series, result, mark_done, error, &marked) != 0)
        return EXIT_REFUSED;
    return add_statement_rows(series, items_to_add(result), mark, marked, done, error);
}
