#include "reconcile/report.h"

#include <algorithm>
#include <cstdio>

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

std::string row_name(const AccountSeries& series, const RowRef& r) {
    return series.files[static_cast<size_t>(r.file)].name + " row " + std::to_string(r.row);
}

std::string check_text(uint32_t number) {
    if (number == 0) return std::string();
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04u", number);
    return buf;
}

std::string date_text(const StatementItem& item) {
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
    std::string name = base_name(st.path);
    return item.line > 0 ? name + " line " + std::to_string(item.line) : name;
}

// The bank's text as it may reach a terminal: valid UTF-8 without control
// characters (C1 included, which some terminals obey); anything else is '?'.
std::string printable(const std::string& s) {
    std::string out;
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c >= 0x20 && c < 0x7F) {
            out += s[i++];
            continue;
        }
        size_t len = c >= 0xF0 && c < 0xF5 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
        if (c >= 0xF5) len = 0;
        char32_t u = len == 2 ? c & 0x1F : len == 3 ? c & 0x0F : c & 0x07;
        bool ok = len > 0 && i + len <= s.size();
        for (size_t k = 1; ok && k < len; ++k) {
            unsigned char t = static_cast<unsigned char>(s[i + k]);
            ok = (t & 0xC0) == 0x80;
            u = (u << 6) | (t & 0x3F);
        }
        ok = ok && u >= 0xA0 && (u < 0xD800 || u > 0xDFFF) && u <= 0x10FFFF &&
             !(len == 3 && u < 0x800) && !(len == 4 && u < 0x10000);
        if (ok) {
            out.append(s, i, len);
            i += len;
        } else {
            out += '?';
            ++i;
        }
    }
    return out;
}

struct Section {
    const char* title;
    std::vector<Line> lines;
};

std::string pad_right(const std::string& s, size_t width) {
    return s.size() >= width ? s : s + std::string(width - s.size(), ' ');
}

std::string pad_left(const std::string& s, size_t width) {
    return s.size() >= width ? s : std::string(width - s.size(), ' ') + s;
}

}  // namespace

std::string format_reconcile_report(const AccountSeries& series, const Statement& statement,
                                    const Reconciliation& result) {
    Section sections[] = {
        {"Matched, already marked", {}},
        {"Matched, not yet marked (--mark marks these)", {}},
        {"Amount differs (register, then statement)", {}},
        {"On the statement, not in the register", {}},
        {"In the register, not marked and not on the statement (outstanding)", {}},
    };
    for (size_t i = 0; i < statement.items.size(); ++i) {
        const StatementItem& item = statement.items[i];
        const ItemMatch& m = result.items[i];
        std::string about = date_text(item) + "  " + printable(item.description);
        if (m.kind == NOT_IN_REGISTER) {
            sections[3].lines.push_back({statement_place(statement, item),
                                         check_text(item.check_number),
                                         register_money_text(item.amount), "", about});
            continue;
        }
        const Entry& e = entry_at(series, m.row);
        Line line{row_name(series, m.row), check_text(e.number), register_money_text(e.amount), "",
                  about};
        if (m.kind == AMOUNT_DIFFERS) {
            line.amount2 = register_money_text(item.amount);
            sections[2].lines.push_back(line);
        } else {
            sections[m.kind == MATCHED_MARKED ? 0 : 1].lines.push_back(line);
        }
    }
    for (const RowRef& r : result.outstanding) {
        const Entry& e = entry_at(series, r);
        sections[4].lines.push_back({row_name(series, r), check_text(e.number),
                                     register_money_text(e.amount), "", comment_utf8(e.comment)});
    }

    size_t where_w = 0, number_w = 4, amount_w = 8;
    for (const Section& s : sections)
        for (const Line& l : s.lines) {
            where_w = std::max(where_w, l.where.size());
            number_w = std::max(number_w, l.number.size());
            amount_w = std::max({amount_w, l.amount.size(), l.amount2.size()});
        }
    std::string out;
    out += "Statement: " + printable(statement.path) + " (" + statement.format + "), " +
           std::to_string(statement.items.size()) +
           (statement.items.size() == 1 ? " item\n" : " items\n");
    out += "Account:   " + account_path(series.dir, series.files.front().name);
    if (series.files.size() > 1) out += " to " + series.files.back().name;
    out += " (" + std::to_string(series.files.size()) +
           (series.files.size() == 1 ? " file)\n" : " files)\n");
    for (const Section& s : sections) {
        out += '\n';
        out += s.title;
        out += ": " + std::to_string(s.lines.size()) + "\n";
        for (const Line& l : s.lines) {
            // Amounts align on their sign; where they differ the statement's follows.
            std::string amount = pad_left(l.amount, amount_w);
            if (!l.amount2.empty()) amount += "  " + pad_left(l.amount2, amount_w);
            std::string text = "  " + pad_right(l.where, where_w) + "  " +
                               pad_right(l.number, number_w) + "  " + amount + "  " + l.rest;
            while (!text.empty() && text.back() == ' ') text.pop_back();
            out += text + "\n";
        }
    }
    auto figure = [&](const char* label, const std::string& value) {
        out += pad_right(label, 34) + pad_left(value, 14) + "\n";
    };
    out += "\n";
    figure("Statement ending balance:", statement.has_ending_balance
                                            ? register_money_text(statement.ending_balance)
                                            : "not given");
    figure("Register balance now:", register_money_text(result.balance_now));
    figure("Register balance after marking:", register_money_text(result.balance_after));
    figure("Difference:",
           result.has_difference ? register_money_text(result.difference) : "unknown");
    if (!statement.has_ending_balance)
        out += "The statement gives no ending balance; --ending-balance AMOUNT supplies it.\n";
    out += result.status == RECONCILED ? "Reconciled.\n" : "Differences remain.\n";
    return out;
}
