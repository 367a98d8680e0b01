// Any bytes as a CSV statement: the reader accepts them or refuses them with
// a line naming the file, never reads out of bounds, and every amount it
// accepts is a valid Money that survives being written and read again.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "console/exit_status.h"
#include "reconcile/statement.h"
#include "reconcile/statement_fields.h"
#include "register/money.h"

namespace {

void fail(const char* why) {
    std::fprintf(stderr, "statement property broken: %s\n", why);
    std::abort();
}

void check_money(const Money& m) {
    if (m.sign != '+' && m.sign != '-') fail("a sign that is neither + nor -");
    if (m.cents > 99) fail("cents beyond 99");
    if (m.dollars >= 2147483648u) fail("dollars beyond the register's range");
    Money back{};
    if (!parse_statement_amount(signed_decimal_text(m), false, back)) fail("written amount unread");
    if (!money_equal(back, m)) fail("written amount read back otherwise");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    CsvOptions options{(data[0] & 1) != 0, {}};
    if (data[0] & 2) options.columns.emplace_back("amount", "x");
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

    // Each line alone as an amount.
    size_t start = 0;
    for (int n = 0; n < 16 && start <= text.size(); ++n) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        Money m{};
        if (parse_statement_amount(text.substr(start, end - start), options.decimal_comma, m))
            check_money(m);
        start = end + 1;
    }

    Statement st;
    std::string error;
    int status = read_csv_statement("fuzz.csv", text, options, st, error);
    if (status == EXIT_REFUSED) {
        if (error.compare(0, 9, "fuzz.csv:") != 0) fail("a refusal that does not name the file");
        return 0;
    }
    if (status != 0) fail("a status other than 0 or 2");
    for (const StatementItem& item : st.items) {
        check_money(item.amount);
        if (item.has_balance) check_money(item.balance);
        if (!valid_date(item.date.year, item.date.month, item.date.day)) fail("an invalid date");
        if (item.line < 1) fail("an item without its line");
    }
    if (st.has_ending_balance) check_money(st.ending_balance);
    return 0;
}
