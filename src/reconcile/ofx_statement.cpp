// OFX 1.x (SGML), 2.x (XML) and QFX statements through libofx.
//
// libofx gives amounts as doubles, and reads a TRNAMT it cannot parse as 0.
// So the amounts are also taken from the file's own text: each <STMTTRN>
// and the <LEDGERBAL> are found in the bytes (which also gives the lines
// for messages), their TRNAMT and BALAMT read as decimals into Money, and
// checked against what libofx reported: a file whose blocks and libofx's
// transactions do not pair one to one is refused. The LEDGERBAL, when its
// BALAMT cannot be found in the text, comes from libofx's double rounded to
// the cent.
#include <libofx/libofx.h>

#include <algorithm>
#include <cmath>
#include <ctime>

#include "reconcile/statement.h"
#include "reconcile/statement_amount.h"

namespace {

struct OfxCollected {
    std::vector<OfxTransactionData> transactions;
    std::vector<OfxStatementData> statements;
};

int on_transaction(const struct OfxTransactionData data, void* user) {
    static_cast<OfxCollected*>(user)->transactions.push_back(data);
    return 0;
}

int on_statement(const struct OfxStatementData data, void* user) {
    static_cast<OfxCollected*>(user)->statements.push_back(data);
    return 0;
}

std::string upper(const std::string& s) {
    std::string u = s;
    for (char& c : u)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return u;
}

int line_at(const std::string& text, size_t pos) {
    size_t end = pos < text.size() ? pos : text.size();
    return 1 +
           static_cast<int>(std::count(text.begin(), text.begin() + static_cast<long>(end), '\n'));
}

// Line numbers of positions met in increasing order, counted once through the text.
struct LineCounter {
    const std::string& text;
    size_t pos;
    int line;
    int at(size_t target) {
        for (; pos < target && pos < text.size(); ++pos)
            if (text[pos] == '\n') ++line;
        return line;
    }
};

// The text of an element in [begin, end): after <TAG> up to the next '<' or line end.
bool element_text(const std::string& text, const std::string& up, size_t begin, size_t end,
                  const char* tag, std::string& out, size_t& at) {
    std::string open = std::string("<") + tag + ">";
    // Within the block only: a tag missing from every block costs one pass.
    auto last = up.begin() + static_cast<long>(std::min(end, up.size()));
    auto found = std::search(up.begin() + static_cast<long>(begin), last, open.begin(), open.end());
    if (found == last) return false;
    size_t p = static_cast<size_t>(found - up.begin());
    at = p;
    size_t v = p + open.size();
    size_t stop = text.find_first_of("<\r\n", v);
    if (stop == std::string::npos || stop > end) stop = end;
    out = trimmed(text.substr(v, stop - v));
    return true;
}

// An OFX amount: '.' or ',' as the decimal mark, no grouping.
bool ofx_amount(const std::string& s, Money& out) {
    return parse_statement_amount(s, false, out) || parse_statement_amount(s, true, out);
}

struct TextBlock {
    int line;
    bool has_amount;
    std::string amount_text;
    int amount_line;
    bool has_date;
    CalendarDate date;  // DTPOSTED's day as the bank wrote it
};

// The day of an OFX date (YYYYMMDD, then perhaps a time and a zone). The
// time and zone are not applied: the day the bank wrote is the day it means,
// where libofx's conversion through a time zone can move it to the next one.
bool ofx_day(const std::string& s, CalendarDate& out) {
    if (s.size() < 8) return false;
    int v[8];
    for (int i = 0; i < 8; ++i) {
        if (s[static_cast<size_t>(i)] < '0' || s[static_cast<size_t>(i)] > '9') return false;
        v[i] = s[static_cast<size_t>(i)] - '0';
    }
    CalendarDate d{v[0] * 1000 + v[1] * 100 + v[2] * 10 + v[3], v[4] * 10 + v[5], v[6] * 10 + v[7]};
    if (!valid_date(d.year, d.month, d.day)) return false;
    out = d;
    return true;
}

std::vector<TextBlock> transaction_blocks(const std::string& text, const std::string& up) {
    std::vector<TextBlock> blocks;
    LineCounter lines{text, 0, 1};
    size_t list_end = up.find("</BANKTRANLIST>");
    size_t close = up.find("</STMTTRN>");
    size_t p = 0;
    while ((p = up.find("<STMTTRN>", p)) != std::string::npos) {
        size_t next = up.find("<STMTTRN>", p + 9);
        // Each end tag is looked for again only once passed, so that a file
        // without them is read once, not once per item.
        if (close != std::string::npos && close < p) close = up.find("</STMTTRN>", p);
        if (list_end != std::string::npos && list_end < p) list_end = up.find("</BANKTRANLIST>", p);
        size_t end = std::min({next, close, list_end, text.size()});
        TextBlock b{lines.at(p), false, std::string(), 0, false, CalendarDate{}};
        size_t at = 0;
        std::string posted;
        if (element_text(text, up, p, end, "DTPOSTED", posted, at))
            b.has_date = ofx_day(posted, b.date);
        if (element_text(text, up, p, end, "TRNAMT", b.amount_text, at)) {
            b.has_amount = true;
            b.amount_line = lines.at(at);
        }
        blocks.push_back(b);
        p += 9;
    }
    return blocks;
}

bool close_to(const Money& m, double value) {
    double cents = static_cast<double>(m.dollars) * 100.0 + m.cents;
    if (m.sign == '-') cents = -cents;
    return std::fabs(cents - value * 100.0) < 0.5;
}

std::string where(const std::string& path, int line, const std::string& what) {
    return path + ":" + std::to_string(line) + ": " + what;
}

}  // namespace

int read_ofx_statement(const std::string& path, const std::string& text, Statement& out,
                       std::string& error) {
    // libofx prints its own messages unless told not to; the command has its own lines.
    ofx_PARSER_msg = ofx_DEBUG_msg = ofx_DEBUG1_msg = ofx_DEBUG2_msg = ofx_DEBUG3_msg = 0;
    ofx_DEBUG4_msg = ofx_DEBUG5_msg = ofx_STATUS_msg = ofx_INFO_msg = 0;
    ofx_WARNING_msg = ofx_ERROR_msg = 0;
    OfxCollected got;
    LibofxContextPtr context = libofx_get_new_context();
    ofx_set_transaction_cb(context, on_transaction, &got);
    ofx_set_statement_cb(context, on_statement, &got);
    // Its result is not the test: libofx reports a file that breaks the
    // OFX grammar (a LEDGERBAL left out) yet reads all of it. What it read is
    // checked against the file's own <STMTTRN> blocks instead.
    libofx_proc_file(context, path.c_str(), OFX);
    libofx_free_context(context);
    if (got.statements.empty()) {
        error = where(path, 1, "OFX: no bank statement could be read from it");
        return STATEMENT_BAD;
    }
    if (got.statements.size() > 1) {
        error = where(path, 1,
                      "OFX: it holds the statements of " + std::to_string(got.statements.size()) +
                          " accounts; download the checking account alone");
        return STATEMENT_BAD;
    }
    std::string up = upper(text);
    std::vector<TextBlock> blocks = transaction_blocks(text, up);
    if (blocks.size() != got.transactions.size()) {
        size_t read = got.transactions.size();
        int line = read < blocks.size() ? blocks[read].line : 1;
        error = where(path, line,
                      "OFX: " + std::to_string(blocks.size()) + " transactions in the file, " +
                          std::to_string(read) + " could be read");
        return STATEMENT_BAD;
    }

    out.path = path;
    out.format = "OFX";
    out.items.clear();
    for (size_t i = 0; i < got.transactions.size(); ++i) {
        const OfxTransactionData& t = got.transactions[i];
        StatementItem item{};
        item.line = blocks[i].line;
        int amount_line = blocks[i].has_amount ? blocks[i].amount_line : item.line;
        if (!t.amount_valid || !blocks[i].has_amount) {
            error = where(path, amount_line, "TRNAMT: the transaction has no amount");
            return STATEMENT_BAD;
        }
        if (!ofx_amount(blocks[i].amount_text, item.amount)) {
            error = where(path, amount_line,
                          "TRNAMT: \"" + blocks[i].amount_text + "\" is not an amount");
            return STATEMENT_BAD;
        }
        if (!close_to(item.amount, t.amount)) {
            error = where(path, amount_line,
                          "TRNAMT: \"" + blocks[i].amount_text + "\" was read otherwise");
            return STATEMENT_BAD;
        }
        if (blocks[i].has_date) {
            item.date = blocks[i].date;
            item.has_date = true;
        } else if (t.date_posted_valid) {
            // Dates without a zone are in GMT by the OFX rules, as libofx reads them.
            time_t when = t.date_posted;
            struct tm tm {};
            if (gmtime_r(&when, &tm) != nullptr) {
                item.date = CalendarDate{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
                item.has_date = true;
            }
        }
        if (t.check_number_valid) item.check_number = statement_check_number(t.check_number);
        if (t.name_valid) item.description = t.name;
        if (item.description.empty() && t.memo_valid) item.description = t.memo;
        out.items.push_back(item);
    }
    const OfxStatementData& s = got.statements.front();
    out.has_ending_balance = false;
    if (s.ledger_balance_valid) {
        size_t ledger = up.find("<LEDGERBAL>");
        std::string text_amount;
        size_t at = 0;
        size_t end = ledger == std::string::npos ? 0 : up.find("</LEDGERBAL>", ledger);
        if (end == std::string::npos) end = text.size();
        if (ledger != std::string::npos &&
            element_text(text, up, ledger, end, "BALAMT", text_amount, at)) {
            if (!ofx_amount(text_amount, out.ending_balance) ||
                !close_to(out.ending_balance, s.ledger_balance)) {
                error = where(path, line_at(text, at),
                              "BALAMT: \"" + text_amount + "\" is not an amount");
                return STATEMENT_BAD;
            }
        } else if (!money_from_double(s.ledger_balance, out.ending_balance)) {
            error = where(path, 1, "BALAMT: not a whole number of cents");
            return STATEMENT_BAD;
        }
        out.has_ending_balance = true;
    }
    return 0;
}
