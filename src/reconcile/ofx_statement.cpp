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
//
// Before libofx sees a file, its nesting and item counts are bounded, a
// statement of another kind (a card, a loan, investments) or a bank's error
// status is refused, and the '&' a bank wrote raw is escaped, so that
// "AT&T" stays whole. libofx writes its own copy of the file to a temporary
// directory: it gets a private one, removed afterwards, and also when a
// signal ends the command.
#include <fcntl.h>
#include <libofx/libofx.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "console/exit_status.h"
#include "console/plain_text.h"
#include "reconcile/statement.h"
#include "reconcile/statement_fields.h"
#include "register/money.h"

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
    return plain_text(path) + ":" + std::to_string(line) + ": " + what;
}

// Bounds that keep every accepted file within a few seconds of libofx, whose
// time grows faster than the elements it reads (20,000 transactions of 7
// elements take about 2.5 s, of 60 elements 17 s).
constexpr size_t ITEM_LIMIT = 15000;
constexpr size_t ELEMENT_LIMIT = 120000;
constexpr size_t DEPTH_LIMIT = 32;
constexpr size_t ITEM_ELEMENT_LIMIT = 64;    // within one transaction
constexpr size_t OTHER_ELEMENT_LIMIT = 256;  // outside the transactions

struct ElementCount {
    size_t all = 0;
    size_t items = 0;
    size_t in_item = 0;  // elements of the current transaction
    size_t other = 0;
    bool inside = false;
};

// One opening tag counted; false with why when a bound is passed.
bool count_element(const std::string& tag, ElementCount& n, std::string& why) {
    if (++n.all > ELEMENT_LIMIT) {
        why = "more than " + std::to_string(ELEMENT_LIMIT) + " elements";
    } else if (tag == "STMTTRN") {
        n.inside = true;
        n.in_item = 0;
        if (++n.items > ITEM_LIMIT)
            why = "more than " + std::to_string(ITEM_LIMIT) + " transactions";
    } else if (n.inside && tag != "BANKTRANLIST" && tag != "LEDGERBAL" && tag != "AVAILBAL") {
        if (++n.in_item > ITEM_ELEMENT_LIMIT)
            why = "a transaction of more than " + std::to_string(ITEM_ELEMENT_LIMIT) + " elements";
    } else {
        n.inside = false;
        if (++n.other > OTHER_ELEMENT_LIMIT)
            why = "more than " + std::to_string(OTHER_ELEMENT_LIMIT) +
                  " elements outside the transactions";
    }
    return why.empty();
}

// The nesting of aggregates (an element followed by another tag; a leaf is
// followed by its value) and the number of elements and items.
bool within_bounds(const std::string& up, std::string& why, size_t& at) {
    std::vector<std::string> open;
    ElementCount count;
    for (size_t p = up.find('<'); p != std::string::npos; p = up.find('<', p + 1)) {
        at = p;
        size_t close = up.find('>', p);
        if (close == std::string::npos) break;
        if (up[p + 1] == '?' || up[p + 1] == '!') continue;
        if (up[p + 1] == '/') {
            std::string tag = up.substr(p + 2, close - p - 2);
            if (tag == "STMTTRN") count.inside = false;
            auto it = std::find(open.rbegin(), open.rend(), tag);
            if (it != open.rend()) open.erase(it.base() - 1, open.end());
            continue;
        }
        std::string tag = up.substr(p + 1, close - p - 1);
        if (!count_element(tag, count, why)) return false;
        size_t next = up.find_first_not_of(" \t\r\n", close + 1);
        if (next != std::string::npos && up[next] != '<') continue;  // a leaf and its value
        open.push_back(tag);
        if (open.size() > DEPTH_LIMIT) {
            why = "elements nested more than " + std::to_string(DEPTH_LIMIT) + " deep";
            return false;
        }
    }
    return true;
}

// The value of the first leaf tag in [begin, end) of the text.
std::string leaf_in(const std::string& text, const std::string& up, size_t begin, size_t end,
                    const char* tag) {
    std::string value;
    size_t at = 0;
    element_text(text, up, begin, end, tag, value, at);
    return value;
}

// A statement this command does not reconcile.
bool refused_kind(const std::string& path, const std::string& text, const std::string& up,
                  std::string& error) {
    struct Kind {
        const char* tag;
        const char* what;
    } kinds[] = {{"<CCSTMTRS>", "a credit card statement"},
                 {"<LOANSTMTRS>", "a loan statement"},
                 {"<INVSTMTRS>", "an investment statement"}};
    if (up.find("<STMTRS>") != std::string::npos) return false;
    for (const Kind& k : kinds) {
        size_t at = up.find(k.tag);
        if (at == std::string::npos) continue;
        error = where(path, line_at(text, at),
                      std::string("OFX: ") + k.what +
                          ", not a checking account's: download the checking account's "
                          "statement");
        return true;
    }
    return false;
}

// An error the bank reports in a STATUS, with its own code and message.
bool bank_error(const std::string& path, const std::string& text, const std::string& up,
                std::string& error) {
    for (size_t p = up.find("<STATUS>"); p != std::string::npos; p = up.find("<STATUS>", p + 8)) {
        size_t end = up.find("</STATUS>", p);
        if (end == std::string::npos) end = std::min(up.size(), p + 4096);
        if (upper(leaf_in(text, up, p, end, "SEVERITY")) != "ERROR") continue;
        std::string code = leaf_in(text, up, p, end, "CODE");
        std::string message = leaf_in(text, up, p, end, "MESSAGE");
        error = where(path, line_at(text, p),
                      "OFX: the bank reports error " + plain_text(code) +
                          (message.empty() ? "" : ": " + plain_text(message)));
        return true;
    }
    return false;
}

bool entity_name_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// The text with each '&' that starts no entity written as "&amp;".
std::string escaped_ampersands(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '&') {
            out += text[i];
            continue;
        }
        size_t k = i + 1;
        if (k < text.size() && text[k] == '#') ++k;
        size_t name = k;
        while (k < text.size() && k - name < 32 && entity_name_char(text[k])) ++k;
        bool entity = k > name && k < text.size() && text[k] == ';';
        out += entity ? "&" : "&amp;";
    }
    return out;
}

// The private directory libofx writes into, removed by the signal handler
// too: only calls that are safe in a handler.
char private_dir[PATH_MAX] = "";

struct Dirent64 {
    ino64_t ino;
    off64_t off;
    unsigned short reclen;
    unsigned char type;
    char name[1];
};

void remove_private_dir() {
    if (private_dir[0] == '\0') return;
    int fd = open(private_dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        alignas(8) char buf[4096];
        for (;;) {
            long n = syscall(SYS_getdents64, fd, buf, sizeof buf);
            if (n <= 0) break;
            for (long off = 0; off < n;) {
                const Dirent64* d = reinterpret_cast<const Dirent64*>(buf + off);
                if (std::strcmp(d->name, ".") != 0 && std::strcmp(d->name, "..") != 0)
                    unlinkat(fd, d->name, 0);
                off += d->reclen;
            }
        }
        close(fd);
    }
    rmdir(private_dir);
}

void on_fatal_signal(int sig) {
    remove_private_dir();
    std::signal(sig, SIG_DFL);
    raise(sig);
}

const int CLEANUP_SIGNALS[3] = {SIGINT, SIGTERM, SIGHUP};

// While libofx runs: its temporary files in the private directory, which
// goes when the run ends or a signal ends the command.
struct PrivateTemp {
    std::string saved_tmpdir;
    bool had_tmpdir = false;
    struct sigaction old[3] = {};
    bool ok = false;
    PrivateTemp() {
        const char* base = std::getenv("TMPDIR");
        if (base != nullptr) {
            saved_tmpdir = base;
            had_tmpdir = true;
        }
        std::string templ =
            std::string(base != nullptr && base[0] != '\0' ? base : "/tmp") + "/talveno-ofx-XXXXXX";
        if (templ.size() >= sizeof private_dir) return;
        std::strcpy(private_dir, templ.c_str());
        if (mkdtemp(private_dir) == nullptr) {
            private_dir[0] = '\0';
            return;
        }
        struct sigaction sa {};
        sa.sa_handler = on_fatal_signal;
        sigemptyset(&sa.sa_mask);
        for (int i = 0; i < 3; ++i) sigaction(CLEANUP_SIGNALS[i], &sa, &old[i]);
        setenv("TMPDIR", private_dir, 1);
        ok = true;
    }
    PrivateTemp(const PrivateTemp&) = delete;
    PrivateTemp& operator=(const PrivateTemp&) = delete;
    ~PrivateTemp() {
        if (!ok) return;
        if (had_tmpdir)
            setenv("TMPDIR", saved_tmpdir.c_str(), 1);
        else
            unsetenv("TMPDIR");
        sigset_t block, was;
        sigemptyset(&block);
        for (int s : CLEANUP_SIGNALS) sigaddset(&block, s);
        sigprocmask(SIG_BLOCK, &block, &was);
        remove_private_dir();
        private_dir[0] = '\0';
        for (int i = 0; i < 3; ++i) sigaction(CLEANUP_SIGNALS[i], &old[i], nullptr);
        sigprocmask(SIG_SETMASK, &was, nullptr);
    }
};

bool write_all(const std::string& path, const std::string& text) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n <= 0) {
            close(fd);
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return close(fd) == 0;
}

// libofx over the text (its '&' escaped), from a copy in the private directory.
bool run_libofx(const std::string& text, OfxCollected& got) {
    // libofx prints its own messages unless told not to; the command has its own lines.
    ofx_PARSER_msg = ofx_DEBUG_msg = ofx_DEBUG1_msg = ofx_DEBUG2_msg = ofx_DEBUG3_msg = 0;
    ofx_DEBUG4_msg = ofx_DEBUG5_msg = ofx_STATUS_msg = ofx_INFO_msg = 0;
    ofx_WARNING_msg = ofx_ERROR_msg = 0;
    PrivateTemp temp;
    if (!temp.ok) return false;
    std::string copy = std::string(private_dir) + "/statement.ofx";
    if (!write_all(copy, escaped_ampersands(text))) return false;
    LibofxContextPtr context = libofx_get_new_context();
    ofx_set_transaction_cb(context, on_transaction, &got);
    ofx_set_statement_cb(context, on_statement, &got);
    // Its result is not the test: libofx reports a file that breaks the
    // OFX grammar (a LEDGERBAL left out) yet reads all of it. What it read is
    // checked against the file's own <STMTTRN> blocks instead.
    libofx_proc_file(context, copy.c_str(), OFX);
    libofx_free_context(context);
    return true;
}

// The check number: CHECKNUM, else the REFNUM of a CHECK item, else one
// that the NAME or MEMO of a debit names.
uint32_t ofx_check_number(const OfxTransactionData& t, const StatementItem& item) {
    uint32_t n = t.check_number_valid ? statement_check_number(t.check_number) : 0;
    if (n == 0 && t.reference_number_valid && t.transactiontype_valid &&
        t.transactiontype == OFX_CHECK)
        n = statement_check_number(t.reference_number);
    if (n == 0 && item.amount.sign == '-') {
        if (t.name_valid) n = check_number_in_text(t.name);
        if (n == 0 && t.memo_valid) n = check_number_in_text(t.memo);
    }
    return n;
}

bool item_date(const OfxTransactionData& t, const TextBlock& block, StatementItem& item) {
    if (block.has_date) {
        item.date = block.date;
        return true;
    }
    if (!t.date_posted_valid) return false;
    // Dates without a zone are in GMT by the OFX rules, as libofx reads them.
    time_t when = t.date_posted;
    struct tm tm {};
    if (gmtime_r(&when, &tm) == nullptr) return false;
    item.date = CalendarDate{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
    return true;
}

int ofx_item(const std::string& path, const OfxTransactionData& t, const TextBlock& block,
             StatementItem& item, std::string& error) {
    item = StatementItem{};
    item.line = block.line;
    int amount_line = block.has_amount ? block.amount_line : item.line;
    if (!t.amount_valid || !block.has_amount) {
        error = where(path, amount_line, "TRNAMT: the transaction has no amount");
        return EXIT_REFUSED;
    }
    std::string shown = plain_text(block.amount_text);
    if (!ofx_amount(block.amount_text, item.amount)) {
        error = where(path, amount_line, "TRNAMT: \"" + shown + "\" is not an amount");
        return EXIT_REFUSED;
    }
    if (!close_to(item.amount, t.amount)) {
        error = where(path, amount_line, "TRNAMT: \"" + shown + "\" was read otherwise");
        return EXIT_REFUSED;
    }
    item.has_date = item_date(t, block, item);
    item.check_number = ofx_check_number(t, item);
    if (t.name_valid) item.description = t.name;
    if (item.description.empty() && t.memo_valid) item.description = t.memo;
    return 0;
}

// The ending balance: LEDGERBAL's BALAMT as the file writes it.
int ofx_ledger_balance(const std::string& path, const std::string& text, const std::string& up,
                       const OfxStatementData& s, Statement& out, std::string& error) {
    out.has_ending_balance = false;
    if (!s.ledger_balance_valid) return 0;
    size_t ledger = up.find("<LEDGERBAL>");
    std::string text_amount;
    size_t at = 0;
    size_t end = ledger == std::string::npos ? 0 : up.find("</LEDGERBAL>", ledger);
    if (end == std::string::npos) end = text.size();
    if (ledger != std::string::npos &&
        element_text(text, up, ledger, end, "BALAMT", text_amount, at)) {
        if (!ofx_amount(text_amount, out.ending_balance) ||
            !close_to(out.ending_balance, s.ledger_balance)) {
            Money m{};
            bool has_sign = false;
            bool precise =
                read_statement_amount(text_amount, false, m, has_sign) == AMOUNT_TOO_MANY_DECIMALS;
            error = where(path, line_at(text, at),
                          "BALAMT: \"" + plain_text(text_amount) + "\" is not an amount" +
                              (precise ? ": it has more than two decimals" : ""));
            return EXIT_REFUSED;
        }
    } else if (!money_from_double(s.ledger_balance, out.ending_balance)) {
        error = where(path, 1, "BALAMT: not a whole number of cents");
        return EXIT_REFUSED;
    }
    out.has_ending_balance = true;
    return 0;
}

}  // namespace

int read_ofx_statement(const std::string& path, const std::string& text, Statement& out,
                       std::string& error) {
    std::string up = upper(text);
    std::string why;
    size_t at = 0;
    if (!within_bounds(up, why, at)) {
        error = where(path, line_at(text, at), "OFX: refused unread: " + why);
        return EXIT_REFUSED;
    }
    if (refused_kind(path, text, up, error) || bank_error(path, text, up, error))
        return EXIT_REFUSED;
    OfxCollected got;
    if (!run_libofx(text, got)) {
        error = where(path, 1, "OFX: no private temporary directory could be made for it");
        return EXIT_REFUSED;
    }
    if (got.statements.empty()) {
        error = where(path, 1, "OFX: no bank statement could be read from it");
        return EXIT_REFUSED;
    }
    if (got.statements.size() > 1) {
        error = where(path, 1,
                      "OFX: it holds the statements of " + std::to_string(got.statements.size()) +
                          " accounts; download the checking account alone");
        return EXIT_REFUSED;
    }
    std::vector<TextBlock> blocks = transaction_blocks(text, up);
    if (blocks.size() != got.transactions.size()) {
        size_t read = got.transactions.size();
        int line = read < blocks.size() ? blocks[read].line : 1;
        error = where(path, line,
                      "OFX: " + std::to_string(blocks.size()) + " transactions in the file, " +
                          std::to_string(read) + " could be read");
        return EXIT_REFUSED;
    }
    out = Statement{};
    out.path = path;
    out.format = "OFX";
    for (size_t i = 0; i < got.transactions.size(); ++i) {
        StatementItem item;
        if (ofx_item(path, got.transactions[i], blocks[i], item, error) != 0) return EXIT_REFUSED;
        out.items.push_back(item);
    }
    return ofx_ledger_balance(path, text, up, got.statements.front(), out, error);
}
