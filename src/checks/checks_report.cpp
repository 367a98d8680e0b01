/*
 * Works in two steps that share only CheckFindings: one walk over the series sorts its rows into
 * findings, and the formatter turns these into aligned text. Findings hold row positions instead
 * of copies, so the same series and dates must be passed to both steps. The exit status is judged
 * from the findings alone. Column widths are measured over finished lines before anything is
 * padded, which is why lines are collected first and joined last.
 */
#include "checks/checks_report.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "console/plain_text.h"
#include "register/money.h"
#include "series/comment_utf8.h"

namespace {

// Returns a reference into the series, which must outlive its use.
const Entry& entry_of(const AccountSeries& series, const CheckRow& r) {
    return series.files[static_cast<size_t>(r.file)].data.slots[r.row];
}

// dates runs parallel to the series: one list per file, indexed by slot just as the entries are.
const RowDate& date_of(const std::vector<std::vector<RowDate>>& dates, const CheckRow& r) {
    return dates[static_cast<size_t>(r.file)][static_cast<size_t>(r.row)];
}

// The sign is ignored, so a zero with a minus sign counts as zero too.
bool is_zero(Money m) {
    return m.dollars == 0 && m.cents == 0;
}

std::string row_name(const AccountSeries& series, const CheckRow& r) {
    return series.files[static_cast<size_t>(r.file)].name + " row " + std::to_string(r.row);
}

// Pads to at least four digits and cuts nothing: 57 becomes 0057, 12345 stays as it is.
std::string check_text(unsigned number) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04u", number);
    return buf;
}

std::string date_text(const CalendarDate& d) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", d.month, d.day, d.year);
    return buf;
}

// Text wider than the column is returned whole, so a line may shift but loses nothing.
std::string pad_right(const std::string& s, size_t width) {
    return s.size() >= width ? s : s + std::string(width - s.size(), ' ');
}

std::string pad_left(const std::string& s, size_t width) {
    return s.size() >= width ? s : std::string(width - s.size(), ' ') + s;
}

// One report line as columns: where, check number, amount, then free text.
struct Line {
    std::string where;
    std::string number;
    std::string amount;
    std::string rest;
};

// The count is kept apart from the lines because they can differ: one number used in three rows
// counts once under "Used twice" but gives three lines.
struct Section {
    std::string title;
    unsigned count;
    std::vector<Line> lines;
};

// The comment after the date it starts with, which the date column shows.
std::string comment_text(const Entry& e, const RowDate& d) {
    // The date's length is measured on the stored comment but applied to the converted text, so
    // the date must take as many bytes in both.
    std::string text = comment_utf8(e.comment);
    if (!d.from_comment) return text;
    size_t start = static_cast<size_t>(comment_date_length(e.comment));
    while (start < text.size() && text[start] == ' ') ++start;
    // The limit matters when the date length exceeds the text: substr throws for a start past the
    // end.
    return text.substr(std::min(start, text.size()));
}

// A negative age means a check dated after the day the ages are counted to; the day itself gives
// "0 days".
std::string age_text(long days) {
    if (days < 0) return "postdated";
    return std::to_string(days) + (days == 1 ? " day" : " days");
}

std::string plural(unsigned n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

// Walks the files in series order, then the distinct numbers in ascending order. The first walk
// finds what depends on position or on the row itself, the second finds repeats and gaps, which
// depend only on the numbers. Without any check, lowest and highest stay 0.
CheckFindings find_check_findings(const AccountSeries& series,
                                  const std::vector<std::vector<RowDate>>& dates) {
    CheckFindings found{};
    found.outstanding_sum = make_money('+', 0, 0);
    found.deposits_sum = make_money('+', 0, 0);
    std::map<unsigned, std::vector<CheckRow>> by_number;
    std::vector<CheckRow> dated, undated;
    // Kept outside the file loop, so the first check of a file is compared with the last check of
    // the files before it.
    bool have_before = false;
    CheckRow before{};
    for (size_t f = 0; f < series.files.size(); ++f) {
        const SeriesFile& file = series.files[f];
        // Row 0 is the opening row or a carry-over, which repeats the last number.
        for (int row = 1; row < file.transactions_end; ++row) {
            const Entry& e = file.data.slots[row];
            CheckRow here{static_cast<int>(f), row};
            if (e.number == 0) {
                // A row without a number counts as a deposit in transit only when it is unmarked,
                // positive and not zero.
                if (e.mark == ' ' && e.amount.sign == '+' && !is_zero(e.amount)) {
                    found.deposits_in_transit.push_back(here);
                    found.deposits_sum = add_money(found.deposits_sum, e.amount);
                }
                continue;
            }
            ++found.check_count;
            by_number[e.number].push_back(here);
            // Compares with the check just before, not with the highest so far: 101, 105, 102, 103
            // reports only 102. Equal numbers are left to the "Used twice" list.
            if (have_before && e.number < entry_of(series, before).number)
                found.out_of_order.emplace_back(here, before);
            have_before = true;
            before = here;
            // A zero amount makes the check void whatever its mark, so it is never outstanding.
            // Its number was recorded above and therefore leaves no gap.
            if (is_zero(e.amount)) {
                found.void_checks.push_back(here);
            } else if (e.mark == ' ') {
                (date_of(dates, here).from_comment ? dated : undated).push_back(here);
                found.outstanding_sum = add_money(found.outstanding_sum, e.amount);
            }
        }
    }
    // The stable sort keeps checks of the same date in series order.
    std::stable_sort(dated.begin(), dated.end(), [&](const CheckRow& a, const CheckRow& b) {
        return compare_dates(date_of(dates, a).date, date_of(dates, b).date) < 0;
    });
    found.outstanding = dated;
    found.outstanding.insert(found.outstanding.end(), undated.begin(), undated.end());

    bool first = true;
    unsigned previous = 0;
    // The map yields its numbers in ascending order, so each is compared with the next lower one
    // in use.
    for (const auto& [number, rows] : by_number) {
        if (rows.size() > 1) found.used_twice.push_back(rows);
        if (first) {
            found.lowest = number;
        } else if (number > previous + 1) {
            // After 100, the number 103 gives the gap 101 to 102. 200 is still a gap, its distance
            // being exactly 100, while 201 is a jump. The lookup of previous finds an existing
            // key, so the map does not grow during the loop.
            found.gaps.push_back(NumberGap{previous + 1, number - 1,
                                           number - previous > LARGEST_GAP,
                                           by_number[previous].front(), rows.front()});
        }
        first = false;
        previous = number;
        found.highest = number;
    }
    return found;
}

// Jumps, void checks and outstanding checks do not count as faults.
bool findings_show_fault(const CheckFindings& findings) {
    for (const NumberGap& g : findings.gaps)
        if (!g.jump) return true;
    return !findings.used_twice.empty() || !findings.out_of_order.empty();
}

namespace {

// The Missing section's lines, one per gap or jump; missing counts the
// numbers never used (a jump counts none).
std::vector<Line> gap_lines_of(const AccountSeries& series, const CheckFindings& found,
                               unsigned& missing) {
    missing = 0;
    std::vector<Line> gap_lines;
    for (const NumberGap& g : found.gaps) {
        // A jump is shown by the used numbers on its two sides, so the range is widened by one
        // each way: first 101 and last 200 read "jump 100 to 201".
        std::string range =
            g.jump ? "jump " + std::to_string(g.first - 1) + " to " + std::to_string(g.last + 1)
            : g.first == g.last ? std::to_string(g.first) + " (1 check)"
                                : std::to_string(g.first) + "-" + std::to_string(g.last) + " (" +
                                      std::to_string(g.last - g.first + 1) + " checks)";
        std::string where =
            "between " + row_name(series, g.before) + " and " + row_name(series, g.after);
        if (g.jump)
            where += ", a new run";
        else
            missing += g.last - g.first + 1;
        // The range takes the first column and the two rows go into the free text; number and
        // amount stay empty, as a gap has neither.
        gap_lines.push_back(Line{range, "", "", where});
    }

    return gap_lines;
}

// The Outstanding section's lines: date, age, comment, then the age mark.
std::vector<Line> outstanding_lines_of(const AccountSeries& series,
                                       const std::vector<std::vector<RowDate>>& dates,
                                       const CheckFindings& found, const CalendarDate& as_of) {
    // The first loop collects the texts and their greatest widths, the second pads them; the three
    // lists share their index with found.outstanding.
    std::vector<Line> lines;
    std::vector<std::string> ages, comments, marks;
    size_t age_w = 0, comment_w = 0;
    for (const CheckRow& r : found.outstanding) {
        const RowDate& d = date_of(dates, r);
        // Computed for undated rows as well, but then neither shown nor used for a mark.
        long age = day_number(as_of) - day_number(d.date);
        ages.push_back(d.from_comment ? age_text(age) : std::string());
        comments.push_back(comment_text(entry_of(series, r), d));
        // The higher limit is tested first and both are exclusive: 90 days gets no mark, 91 is
        // "over 90 days", 181 is "over 180 days".
        marks.push_back(!d.from_comment         ? ""
                        : age > SECOND_AGE_MARK ? "over 180 days"
                        : age > FIRST_AGE_MARK  ? "over 90 days"
                                                : "");
        age_w = std::max(age_w, ages.back().size());
        comment_w = std::max(comment_w, comments.back().size());
    }
    for (size_t i = 0; i < found.outstanding.size(); ++i) {
        const CheckRow& r = found.outstanding[i];
        const RowDate& d = date_of(dates, r);
        // "undated" is filled up to the ten characters of a date, so the age column stays in line.
        std::string rest = (d.from_comment ? date_text(d.date) : std::string("undated   ")) + "  " +
                           pad_left(ages[i], age_w) + "  " + pad_right(comments[i], comment_w) +
                           "  " + marks[i];
        const Entry& e = entry_of(series, r);
        lines.push_back(
            Line{row_name(series, r), check_text(e.number), register_money_text(e.amount), rest});
    }

    return lines;
}

}  // namespace

std::string format_checks_report(const AccountSeries& series,
                                 const std::vector<std::vector<RowDate>>& dates,
                                 const CheckFindings& found, const CalendarDate& as_of) {
    auto item = [&](const CheckRow& r, const std::string& rest) {
        const Entry& e = entry_of(series, r);
        return Line{row_name(series, r), check_text(e.number), register_money_text(e.amount), rest};
    };
    auto about = [&](const CheckRow& r) {
        const RowDate& d = date_of(dates, r);
        return (d.from_comment ? date_text(d.date) : std::string("undated   ")) + "  " +
               comment_text(entry_of(series, r), d);
    };

    unsigned missing = 0;
    std::vector<Line> gap_lines = gap_lines_of(series, found, missing);

    // The code below fills these by index, so their order here must match sections[0] to
    // sections[3].
    Section sections[] = {
        {"Used twice", static_cast<unsigned>(found.used_twice.size()), {}},
        {"Out of order", static_cast<unsigned>(found.out_of_order.size()), {}},
        {"Void", static_cast<unsigned>(found.void_checks.size()), {}},
        {"Outstanding", static_cast<unsigned>(found.outstanding.size()), {}},
    };
    for (const std::vector<CheckRow>& rows : found.used_twice)
        for (const CheckRow& r : rows) sections[0].lines.push_back(item(r, about(r)));
    // The earlier check is named by its row alone when it lies in the same file, otherwise with
    // its file name.
    for (const auto& [r, before] : found.out_of_order)
        sections[1].lines.push_back(
            item(r, "after " + check_text(entry_of(series, before).number) + " at " +
                        (before.file == r.file ? "row " + std::to_string(before.row)
                                               : row_name(series, before)) +
                        "  " + comment_text(entry_of(series, r), date_of(dates, r))));
    for (const CheckRow& r : found.void_checks) sections[2].lines.push_back(item(r, about(r)));

    sections[3].lines = outstanding_lines_of(series, dates, found, as_of);

    // Gap lines get a width of their own, since their first column holds number ranges and not row
    // names.
    size_t where_w = 0, amount_w = 8, gap_w = 0;
    for (const Section& s : sections)
        for (const Line& l : s.lines) {
            where_w = std::max(where_w, l.where.size());
            amount_w = std::max(amount_w, l.amount.size());
        }
    for (const Line& l : gap_lines) gap_w = std::max(gap_w, l.where.size());

    // Removes the blanks that padding and empty last columns leave, then ends the line.
    auto trimmed = [](std::string text) {
        while (!text.empty() && text.back() == ' ') text.pop_back();
        return text + "\n";
    };
    std::string out;
    // Taking the first name requires a series with at least one file.
    out += "Account:   " + plain_text(account_path(series.dir, series.files.front().name));
    if (series.files.size() > 1) out += " to " + series.files.back().name;
    out += " (" + plural(static_cast<unsigned>(series.files.size()), "file", "files") + ")\n";
    out += "Checks:    ";
    if (found.check_count == 0)
        out += "none\n";
    else
        out += plural(found.check_count, "check", "checks") + ", numbers " +
               check_text(found.lowest) + " to " + check_text(found.highest) + "\n";
    out += "As of:     " + date_text(as_of) + "\n";

    out += "\nMissing: " + std::to_string(missing) + "\n";
    for (const Line& l : gap_lines)
        out += trimmed("  " + pad_right(l.where, gap_w) + "  " + l.rest);
    for (const Section& s : sections) {
        out += "\n" + s.title + ": " + std::to_string(s.count) + "\n";
        for (const Line& l : s.lines)
            out += trimmed("  " + pad_right(l.where, where_w) + "  " + pad_right(l.number, 4) +
                           "  " + pad_left(l.amount, amount_w) + "  " + l.rest);
    }
    // Both sums are padded to the wider one, so they line up on the right. Deposits appear only
    // here, as a count and a sum, without lines of their own.
    std::string sums[2] = {register_money_text(found.outstanding_sum),
                           register_money_text(found.deposits_sum)};
    size_t sum_w = std::max(sums[0].size(), sums[1].size());
    out += "\n";
    out += "Outstanding checks:    " + pad_left(std::to_string(found.outstanding.size()), 4) +
           "  " + pad_left(sums[0], sum_w) + "\n";
    out +=
        "Deposits in transit:   " + pad_left(std::to_string(found.deposits_in_transit.size()), 4) +
        "  " + pad_left(sums[1], sum_w) + "\n";
    return out;
}
