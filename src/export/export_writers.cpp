#include "export/export_writers.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "register/money.h"
#include "series/comment_utf8.h"
#include "series/series_dates.h"

namespace {

// The field 2" nails, box comes out as "2"" nails, box"; one without a comma, quote, CR or LF goes
// out bare.
void append_csv_field(std::string& out, const std::string& field) {
    if (field.find_first_of(",\"\r\n") == std::string::npos) {
        out += field;
        return;
    }
    out += '"';
    for (char c : field) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

// A spreadsheet takes a cell that starts so as a formula (or strips the
// control byte and then does): a leading ' keeps it text.
std::string guarded_text(std::string text) {
    if (!text.empty() && std::strchr("=+-@\t\r", text[0]) != nullptr) text.insert(0, 1, '\'');
    return text;
}

std::string mark_text(char mark) {
    return mark == ' ' ? std::string() : std::string(1, mark);
}

std::string number_text(uint16_t number) {
    return number == 0 ? std::string() : std::to_string(number);
}

void append_csv_row(std::string& out, const SeriesFile& f, int row) {
    const Entry& e = f.data.slots[row];
    const std::string fields[] = {f.name,
                                  std::to_string(row),
                                  number_text(e.number),
                                  mark_text(e.mark),
                                  signed_decimal_text(e.amount),
                                  signed_decimal_text(e.total),
                                  signed_decimal_text(e.balance),
                                  guarded_text(comment_utf8(e.comment))};
    bool first = true;
    for (const std::string& field : fields) {
        if (!first) out += ',';
        first = false;
        append_csv_field(out, field);
    }
    out += "\r\n";
}

// "$-25.05": the journal's amounts carry the dollar sign the header declares.
std::string journal_amount(Money m) {
    std::string text = "$";
    text += signed_decimal_text(m);
    return text;
}

void append_posting(std::string& out, const std::string& account, const std::string& amount) {
    out += "    ";
    out += account;
    size_t used = 4 + account.size();
    // Amounts end in one column; a long account name still leaves two blanks.
    out.append(used + amount.size() + 2 <= 52 ? 52 - used - amount.size() : 2, ' ');
    out += amount;
    out += '\n';
}

// One transaction of the journal forms: the opening row or a row after row 0.
struct Transaction {
    CalendarDate date;
    char mark;
    uint16_t number;
    bool opening;
    std::string comment;  // as UTF-8
    Money amount;
};

// The register's rows on their dates, in date order; rows of one day keep
// the register's order (people type a day or two out of order, and the
// journal checks want the dates ascending).
int dated_transactions(const AccountSeries& series, std::vector<Transaction>& out,
                       std::string& error) {
    std::vector<std::vector<RowDate>> dates;
    if (date_series_rows(series, dates, error) != 0) return 2;
    out.clear();
    for (size_t f = 0; f < series.files.size(); ++f) {
        const SeriesFile& file = series.files[f];
        for (int row = f == 0 ? 0 : 1; row < file.transactions_end; ++row) {
            const Entry& e = file.data.slots[row];
            bool opening = f == 0 && row == 0;
            out.push_back(Transaction{dates[f][static_cast<size_t>(row)].date, e.mark,
                                      opening ? uint16_t{0} : e.number, opening,
                                      comment_utf8(e.comment), e.amount});
        }
    }
    std::stable_sort(out.begin(), out.end(), [](const Transaction& a, const Transaction& b) {
        return compare_dates(a.date, b.date) < 0;
    });
    return 0;
}

// Cleared check 101 starts with a line such as "2026-12-03 * (101) Rent". The second posting
// carries the negated amount, so the two sum to zero, as a journal transaction must.
void append_transaction(std::string& out, const CalendarDate& date, bool cleared, uint16_t number,
                        const std::string& description, const std::string& account, Money amount,
                        const char* other_account) {
    out += format_date(date, '-');
    if (cleared) out += " *";
    if (number != 0) {
        out += " (" + std::to_string(number) + ")";
    } else if (!description.empty() &&
               (description[0] == '(' || description[0] == '*' || description[0] == '!')) {
        // An empty code, or the description's own first character would be
        // read as a code or as the cleared or pending mark.
        out += " ()";
    }
    if (!description.empty()) out += " " + description;
    out += '\n';
    append_posting(out, account, journal_amount(amount));
    append_posting(out, other_account, journal_amount(negate_money(amount)));
    out += '\n';
}

// A beancount string: its quote and backslash escaped.
std::string beancount_string(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    out += '"';
    return out;
}

void append_beancount_posting(std::string& out, const std::string& account, Money amount) {
    std::string value = signed_decimal_text(amount) + " USD";
    out += "  " + account;
    size_t used = 2 + account.size();
    out.append(used + 2 + value.size() < 52 ? 52 - used - value.size() : 2, ' ');
    out += value + "\n";
}

// MM/DD/YYYY, the form the desktop money programs read.
std::string qif_date(const CalendarDate& d) {
    char out[48];
    std::snprintf(out, sizeof out, "%02d/%02d/%04d", d.month, d.day, d.year);
    return out;
}

}  // namespace

bool valid_ledger_account(const std::string& name) {
    if (name.empty() || name.front() == ' ' || name.back() == ' ') return false;
    if (name.find("  ") != std::string::npos) return false;
    for (char byte : name) {
        // Where char is signed, bytes from 0x80 up would be negative and fail the test below 0x20;
        // the cast lets UTF-8 names pass.
        unsigned char c = static_cast<unsigned char>(byte);
        if (c < 0x20 || c == 0x7F || c == ';') return false;
    }
    // A name in brackets or parentheses is a virtual posting.
    if (name.front() == '(' || name.front() == '[') return false;
    return true;
}

bool valid_beancount_account(const std::string& name) {
    static const char* const ROOTS[] = {"Assets", "Liabilities", "Equity", "Income", "Expenses"};
    size_t colon = name.find(':');
    if (colon == std::string::npos) return false;
    std::string root = name.substr(0, colon);
    if (std::find_if(std::begin(ROOTS), std::end(ROOTS),
                     [&](const char* r) { return root == r; }) == std::end(ROOTS))
        return false;
    // Each part after the root: a capital letter or digit, then letters, digits or '-'.
    size_t start = colon + 1;
    for (;;) {
        size_t end = name.find(':', start);
        if (end == std::string::npos) end = name.size();
        if (end == start) return false;
        char first = name[start];
        if (!((first >= 'A' && first <= 'Z') || (first >= '0' && first <= '9'))) return false;
        for (size_t i = start + 1; i < end; ++i) {
            char c = name[i];
            if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                  c == '-'))
                return false;
        }
        if (end == name.size()) return true;
        start = end + 1;
    }
}

std::string export_csv_text(const AccountSeries& series) {
    std::string out = "file,row,check number,mark,amount,total,balance,comment\r\n";
    for (const SeriesFile& f : series.files)
        for (int row = 0; row < f.transactions_end; ++row) append_csv_row(out, f, row);
    return out;
}

int export_ledger_text(const AccountSeries& series, const std::string& account, std::string& out,
                       std::string& error) {
    const char* const OPENING_ACCOUNT = "Equity:Opening Balances";
    const char* const EXPENSE_ACCOUNT = "Expenses:Unknown";
    const char* const INCOME_ACCOUNT = "Income:Unknown";
    std::vector<Transaction> transactions;
    if (dated_transactions(series, transactions, error) != 0) return 2;
    out = "; The account's register, exported by talveno.\n";
    out += "commodity $\n    format $1,000.00\n\n";
    out += "account " + account + "\n";
    out += std::string("account ") + OPENING_ACCOUNT + "\n";
    out += std::string("account ") + EXPENSE_ACCOUNT + "\n";
    out += std::string("account ") + INCOME_ACCOUNT + "\n\n";
    for (const Transaction& t : transactions) {
        if (t.opening) {
            append_transaction(out, t.date, t.mark != ' ', 0, "Opening balance", account, t.amount,
                               OPENING_ACCOUNT);
            continue;
        }
        std::string description = t.comment;
        // A description both tools read alike: hledger would start a comment at ';'.
        std::replace(description.begin(), description.end(), ';', ',');
        append_transaction(out, t.date, t.mark != ' ', t.number, description, account, t.amount,
                           t.amount.sign == '-' ? EXPENSE_ACCOUNT : INCOME_ACCOUNT);
    }
    return 0;
}

int export_beancount_text(const AccountSeries& series, const std::string& account, std::string& out,
                          std::string& error) {
    const char* const OPENING_ACCOUNT = "Equity:Opening-Balances";
    const char* const EXPENSE_ACCOUNT = "Expenses:Unknown";
    const char* const INCOME_ACCOUNT = "Income:Unknown";
    std::vector<Transaction> transactions;
    if (dated_transactions(series, transactions, error) != 0) return 2;
    // Accounts open on the first day of the journal.
    std::string first = format_date(transactions.front().date, '-');
    out = "; The account's register, exported by talveno.\n";
    out += "option \"operating_currency\" \"USD\"\n\n";
    std::vector<std::string> opened;
    for (const std::string& name : {account, std::string(OPENING_ACCOUNT),
                                    std::string(EXPENSE_ACCOUNT), std::string(INCOME_ACCOUNT)}) {
        // An account opened twice is an error to bean-check.
        if (std::find(opened.begin(), opened.end(), name) != opened.end()) continue;
        opened.push_back(name);
        out += first;
        out += " open ";
        out += name;
        out += " USD\n";
    }
    for (const Transaction& t : transactions) {
        out += '\n';
        out += format_date(t.date, '-');
        out += t.mark != ' ' ? " * " : " ! ";
        out += beancount_string(t.opening ? std::string("Opening balance") : t.comment) + "\n";
        if (t.number != 0) out += "  check: " + std::to_string(t.number) + "\n";
        append_beancount_posting(out, account, t.amount);
        append_beancount_posting(out,
                                 t.opening              ? OPENING_ACCOUNT
                                 : t.amount.sign == '-' ? EXPENSE_ACCOUNT
                                                        : INCOME_ACCOUNT,
                                 negate_money(t.amount));
    }
    return 0;
}

int export_qif_text(const AccountSeries& series, std::string& out, std::string& error) {
    std::vector<Transaction> transactions;
    if (dated_transactions(series, transactions, error) != 0) return 2;
    out = "!Type:Bank\n";
    auto line = [&out](char code, const std::string& value) {
        out += code;
        out += value;
        out += '\n';
    };
    for (const Transaction& t : transactions) {
        line('D', qif_date(t.date));
        // A void check's zero without the sign an importer might choke on.
        Money amount = t.amount;
        if (amount.dollars == 0 && amount.cents == 0) amount.sign = '+';
        line('T', signed_decimal_text(amount));
        if (t.number != 0) line('N', std::to_string(t.number));
        // X: reconciled, marked against a statement and saved; *: marked in
        // the session that wrote the file.
        if (t.mark == 'O') line('C', "X");
        if (t.mark == 'X') line('C', "*");
        std::string payee = t.opening ? std::string("Opening Balance") : t.comment;
        if (!payee.empty()) line('P', payee);
        out += "^\n";
    }
    return 0;
}
