#include "export/export_writers.h"

#include "register/money.h"
#include "series/comment_utf8.h"
#include "series/series_dates.h"

namespace {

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
                                  comment_utf8(e.comment)};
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
    size_t pad = used + 2 < 52 ? 52 - used - amount.size() : 2;
    if (pad < 2) pad = 2;
    out.append(pad, ' ');
    out += amount;
    out += '\n';
}

// A description both tools read alike: hledger would start a comment at ';'.
std::string journal_description(const char* comment) {
    std::string text = comment_utf8(comment);
    for (char& c : text)
        if (c == ';') c = ',';
    return text;
}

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

}  // namespace

bool valid_ledger_account(const std::string& name) {
    if (name.empty() || name.front() == ' ' || name.back() == ' ') return false;
    if (name.find("  ") != std::string::npos) return false;
    for (char byte : name) {
        unsigned char c = static_cast<unsigned char>(byte);
        if (c < 0x20 || c == 0x7F || c == ';') return false;
    }
    // A name in brackets or parentheses is a virtual posting.
    if (name.front() == '(' || name.front() == '[') return false;
    return true;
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
    out = "; The account's register, exported by talveno.\n";
    out += "commodity $\n    format $1,000.00\n\n";
    out += "account " + account + "\n";
    out += std::string("account ") + OPENING_ACCOUNT + "\n";
    out += std::string("account ") + EXPENSE_ACCOUNT + "\n";
    out += std::string("account ") + INCOME_ACCOUNT + "\n\n";
    for (size_t i = 0; i < series.files.size(); ++i) {
        const SeriesFile& f = series.files[i];
        CalendarDate saved{};
        if (!parse_save_date(f.data.last_date, saved)) {
            error = account_path(series.dir, f.name) + ": its save date \"" + f.data.last_date +
                    "\" cannot be read";
            return 2;
        }
        if (i == 0) {
            const Entry& e = f.data.slots[0];
            CalendarDate date = saved;
            comment_date(e.comment, saved, date);
            append_transaction(out, date, e.mark != ' ', 0, "Opening balance", account, e.amount,
                               OPENING_ACCOUNT);
        }
        for (int row = 1; row < f.transactions_end; ++row) {
            const Entry& e = f.data.slots[row];
            CalendarDate date = saved;
            comment_date(e.comment, saved, date);
            append_transaction(out, date, e.mark != ' ', e.number, journal_description(e.comment),
                               account, e.amount,
                               e.amount.sign == '-' ? EXPENSE_ACCOUNT : INCOME_ACCOUNT);
        }
    }
    return 0;
}
