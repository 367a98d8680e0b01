/*
 * Checks the readers that turn a bank's text into dates, amounts, check numbers and column names,
 * then whole CSV texts read through read_csv_statement. The first tests are mostly tables of text
 * and expected result, run row by row against one function. The later ones pass CSV text straight
 * from memory and look at the Statement that comes out, so column recognition and field reading
 * are exercised together. No test depends on another or on their order.
 */
#include "reconcile/statement_fields.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/plain_text.h"
#include "reconcile/statement.h"
#include "reconcile/statement_fields.h"
#include "register/money.h"
#include "support/money_check.h"

namespace {

// In rows with ok false the three numbers are fillers and are not compared.
struct DateCase {
    const char* text;
    bool ok;
    int year, month, day;
};

// Two-digit years fall on both sides of a pivot: 26 reads as 2026 and 70 as 1970. A time after the
// date is accepted and dropped, but a word such as Pending there makes the whole text no date.
// Days are checked against the calendar, so 02/29 passes in 2024 and fails in 2026.
TEST(StatementFields, ReadsEveryDateFormBanksWrite) {
    const DateCase cases[] = {
        {"10/03/2026", true, 2026, 10, 3},
        {"1/3/2026", true, 2026, 1, 3},
        {"10/03/26", true, 2026, 10, 3},
        {"10/03/70", true, 1970, 10, 3},
        {"2026-10-03", true, 2026, 10, 3},
        {"10/03/2026 12:00:00 AM", true, 2026, 10, 3},
        {"10/03/2026 23:59", true, 2026, 10, 3},
        {"2026-10-03T00:00:00", true, 2026, 10, 3},
        {"2026-10-03T00:00:00.000Z", true, 2026, 10, 3},
        {"2026-10-03 00:00:00", true, 2026, 10, 3},
        {"Oct 3 2026", true, 2026, 10, 3},
        {"Oct 03, 2026", true, 2026, 10, 3},
        {"3 Oct 2026", true, 2026, 10, 3},
        {"October 3, 2026", true, 2026, 10, 3},
        {"03-Oct-2026", true, 2026, 10, 3},
        {"Sept 30 2026", true, 2026, 9, 30},
        {"03.10.2026", true, 2026, 10, 3},  // dotted: day first
        {" 02/29/2024 ", true, 2024, 2, 29},
        {"02/29/2026", false, 0, 0, 0},
        {"2026-13-01", false, 0, 0, 0},
        {"13/03/2026", false, 0, 0, 0},  // slash dates are month first
        {"2026/10/03", false, 0, 0, 0},
        {"10/03-2026", false, 0, 0, 0},
        {"10/03/2026 Pending", false, 0, 0, 0},
        {"Octopus 3 2026", false, 0, 0, 0},
        {"10/03", false, 0, 0, 0},
        {"", false, 0, 0, 0},
        {"Total", false, 0, 0, 0},
    };
    for (const DateCase& c : cases) {
        CalendarDate d{0, 0, 0};
        EXPECT_EQ(parse_statement_date(c.text, d), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(d.year, c.year) << c.text;
            EXPECT_EQ(d.month, c.month) << c.text;
            EXPECT_EQ(d.day, c.day) << c.text;
        }
    }
}

// The form counts here and not the value: 2026-13-01 and 02/30/2026 are no real dates, yet must
// come out true, or a mistyped item would look like a heading or a total. A date that follows
// other words does not count.
TEST(StatementFields, TellsAMistypedDateFromALineThatIsNoItem) {
    const std::pair<const char*, bool> cases[] = {
        {"2026-13-01", true},
        {"02/30/2026", true},
        {"Oct 32 2026", true},
        {"12:00:00 AM", true},
        {"Total", false},
        {"Pending Transactions", false},
        {"", false},
        {"Date downloaded: 12/01/2026", false},
        {"Beginning balance", false},
    };
    for (const auto& [text, date_like] : cases) EXPECT_EQ(looks_like_date(text), date_like) << text;
}

struct AmountCase {
    const char* text;
    bool decimal_comma;
    AmountRead result;
    bool has_sign;
    char sign;
    uint32_t dollars;
    uint16_t cents;
};

// A third decimal is accepted only when it is zero: 60.010 becomes 60.01, 60.005 is refused rather
// than rounded, and 60.0000 has one decimal too many. Two sign marks together, as in DR with a
// minus, make the text no amount. Without decimal_comma, 60,00 gets a result of its own instead of
// being read as 6000.
TEST(StatementFields, AmountsWithTheirSignsAndWhyOneIsRefused) {
    const AmountCase cases[] = {
        {"60.00", false, AMOUNT_OK, false, '+', 60, 0},
        {"-60.00", false, AMOUNT_OK, true, '-', 60, 0},
        {"+60.00", false, AMOUNT_OK, true, '+', 60, 0},
        {"60.00-", false, AMOUNT_OK, true, '-', 60, 0},
        {"(60.00)", false, AMOUNT_OK, true, '-', 60, 0},
        {"60.00 DR", false, AMOUNT_OK, true, '-', 60, 0},
        {"60.00 cr", false, AMOUNT_OK, true, '+', 60, 0},
        {"60.00DR", false, AMOUNT_OK, true, '-', 60, 0},
        {"$1,060.00 DR", false, AMOUNT_OK, true, '-', 1060, 0},
        {"-60.000", false, AMOUNT_OK, true, '-', 60, 0},
        {"60.010", false, AMOUNT_OK, false, '+', 60, 1},
        {"-60,00", true, AMOUNT_OK, true, '-', 60, 0},
        {"1.060,00", true, AMOUNT_OK, false, '+', 1060, 0},
        {"60.005", false, AMOUNT_TOO_MANY_DECIMALS, false, '+', 0, 0},
        {"60.0000", false, AMOUNT_TOO_MANY_DECIMALS, false, '+', 0, 0},
        {"60,00", false, AMOUNT_COMMA_DECIMAL, false, '+', 0, 0},
        {"-60,5", false, AMOUNT_COMMA_DECIMAL, false, '+', 0, 0},
        {"", false, AMOUNT_EMPTY, false, '+', 0, 0},
        {"   ", false, AMOUNT_EMPTY, false, '+', 0, 0},
        {"60.00 DR-", false, AMOUNT_NOT_AMOUNT, false, '+', 0, 0},
        {"(60.00) CR", false, AMOUNT_NOT_AMOUNT, false, '+', 0, 0},
        {"DR", false, AMOUNT_NOT_AMOUNT, false, '+', 0, 0},
        {"sixty", false, AMOUNT_NOT_AMOUNT, false, '+', 0, 0},
    };
    for (const AmountCase& c : cases) {
        Money m = make_money('+', 0, 0);
        bool has_sign = false;
        EXPECT_EQ(read_statement_amount(c.text, c.decimal_comma, m, has_sign), c.result) << c.text;
        if (c.result == AMOUNT_OK) {
            EXPECT_EQ(has_sign, c.has_sign) << c.text;
            EXPECT_MONEY(m, c.sign, c.dollars, c.cents) << " from " << c.text;
        }
    }
}

// Zero stands for no check number. In running text the word must stand alone and the number must
// end the text: RECHECK 1041 and CHECK 12A give 0, while words such as Paid or Number may come
// between.
TEST(StatementFields, CheckNumbersWhereBanksWriteThem) {
    const std::pair<const char*, uint32_t> in_text[] = {
        {"CHECK 1041", 1041},
        {"Check 1041", 1041},
        {"Check #1041", 1041},
        {"CHECK # 1041", 1041},
        {"Check Paid # 1041", 1041},
        {"CHK 1041", 1041},
        {"CHECK NO. 1041", 1041},
        {"Check Number 1041", 1041},
        {"Check 0001041", 1041},
        {"PAID CHECK 1041 ", 1041},
        {"CHECKCARD 1103 CORNER CAFE", 0},
        {"MOBILE CHECK DEPOSIT", 0},
        {"CHECK 12A", 0},
        {"RECHECK 1041", 0},
        {"ATM 4410", 0},
        {"", 0},
    };
    for (const auto& [text, number] : in_text)
        EXPECT_EQ(check_number_in_text(text), number) << text;
    // A cell needs no word before the number. A fraction is allowed if it is zero, so 1043.00 is
    // 1043 but 1043.5 is 0. Nine digits are read and ten are not, although 1234567890 would fit in
    // a uint32_t.
    const std::pair<const char*, uint32_t> in_column[] = {
        {"1043", 1043},  {"1043.0", 1043}, {"1043.00", 1043}, {"0001041", 1041},
        {"#1041", 1041}, {"AB12", 0},      {"1043.5", 0},     {"", 0},
        {"0", 0},        {".0", 0},        {"1234567890", 0}, {"123456789", 123456789},
    };
    for (const auto& [text, number] : in_column)
        EXPECT_EQ(statement_check_number(text), number) << text;
}

// Brackets vanish but the letters inside them stay, so Withdrawal(s) and Withdrawals come to the
// same key.
TEST(StatementFields, ColumnNamesIgnoreCaseSpacesAndPunctuation) {
    EXPECT_EQ(column_key("Check or Slip #"), "checkorslip");
    EXPECT_EQ(column_key(" Running Bal. "), "runningbal");
    EXPECT_EQ(column_key("Amount ($)"), "amount");
    EXPECT_EQ(column_key("Withdrawal(s)"), "withdrawals");
    EXPECT_EQ(column_key("Debit/Credit"), "debitcredit");
}

TEST(StatementFields, StatementTextReachesTheTerminalWithoutControlBytes) {
    // Each refused byte becomes one '?', so \xc2\x9b, a C1 control in UTF-8, gives two and the
    // stray \xff one. The valid two-byte e-acute is kept whole, and [2J is plain text once its ESC
    // is gone.
    EXPECT_EQ(plain_text("AT&T \x1b[2J\x07 caf\xc3\xa9 \xc2\x9b x\xff"),
              "AT&T ?[2J? caf\xc3\xa9 ?? x?");
}

}  // namespace

namespace {

// Every usual name of every role, in another case and spacing, read from a
// file that has only that column besides a date and an amount.
TEST(StatementFields, EveryUsualColumnNameIsKnown) {
    // Each name in a group takes the place of NAME in turn, while row and expect stay the same. In
    // the Type group the column changes another field: DR turns the unsigned 1.00 into 1.00-.
    struct Names {
        std::vector<const char*> names;
        const char* header;  // with NAME where the column goes
        const char* row;
        const char* expect;  // the item as "amount check balance description", or "pending"
    } roles[] = {
        {{"Date", "Posting Date", "POST DATE", "transaction date", "Effective Date", "Run Date"},
         "NAME,Amount",
         "12/03/2026,-1.00",
         "1.00- 0 - "},
        {{"Amount", "Transaction Amount", "Amount ($)", "AMOUNT"},
         "Date,NAME",
         "12/03/2026,-1.00",
         "1.00- 0 - "},
        {{"Check", "Check #", "Check No.", "Check Number", "CheckNumber", "Check or Slip #",
          "Check Serial Number", "Serial Number", "Chk #", "Num"},
         "Date,Amount,NAME",
         "12/03/2026,-1.00,1041",
         "1.00- 1041 - "},
        {{"Description", "Transaction Description", "Payee", "Name", "Memo", "Action"},
         "Date,Amount,NAME",
         "12/03/2026,-1.00,Rent",
         "1.00- 0 - Rent"},
        {{"Balance", "Running Balance", "Running Bal.", "RunningBalance", "Current Balance",
          "Ledger Balance"},
         "Date,Amount,NAME",
         "12/03/2026,-1.00,5.00",
         "1.00- 0 5.00+ "},
        {{"Status"}, "Date,Amount,NAME", "12/03/2026,-1.00,Pending", "pending"},
        {{"Type", "Transaction Type", "Credit Debit Indicator", "Debit/Credit", "Details"},
         "Date,Amount,NAME",
         "12/03/2026,1.00,DR",
         "1.00- 0 - "},
    };
    const std::pair<const char*, const char*> pairs[] = {{"Debit", "Credit"},
                                                         {"Withdrawal(s)", "Deposit(s)"},
                                                         {"Withdrawals", "Deposits"},
                                                         {"Money Out", "Money In"},
                                                         {"Debit Amount", "Credit Amount"}};
    // Puts the outcome in one string, so one comparison covers all the fields. "1.00- 0 - " is a
    // debit of 1.00 with no check number, no balance and an empty description after the last
    // space. A count other than one gives "items: N", which matches no expected text.
    auto item_text = [](const Statement& st) {
        if (!st.pending.empty()) return std::string("pending");
        if (st.items.size() != 1) return std::string("items: ") + std::to_string(st.items.size());
        const StatementItem& it = st.items[0];
        return register_money_text(it.amount) + " " + std::to_string(it.check_number) + " " +
               (it.has_balance ? register_money_text(it.balance) : "-") + " " + it.description;
    };
    for (const Names& r : roles)
        for (const char* name : r.names) {
            std::string header = r.header;
            header.replace(header.find("NAME"), 4, name);
            Statement st;
            std::string error;
            ASSERT_EQ(read_csv_statement("s.csv", header + "\n" + r.row + "\n",
                                         CsvOptions{false, {}}, st, error),
                      0)
                << name << ": " << error;
            EXPECT_EQ(item_text(st), r.expect) << name;
        }
    for (const auto& [debit, credit] : pairs) {
        Statement st;
        std::string error;
        // Both amounts are written without a sign and each row leaves the other column blank, so
        // the sign can come only from the column: 1.00 under the first name is 1.00-, 2.00 under
        // the second is 2.00+.
        std::string text =
            std::string("Date,") + debit + "," + credit + "\n12/03/2026,1.00,\n12/04/2026,,2.00\n";
        ASSERT_EQ(read_csv_statement("s.csv", text, CsvOptions{false, {}}, st, error), 0) << error;
        ASSERT_EQ(st.items.size(), 2u) << debit;
        EXPECT_EQ(register_money_text(st.items[0].amount), "1.00-") << debit;
        EXPECT_EQ(register_money_text(st.items[1].amount), "2.00+") << credit;
    }
}

}  // namespace

namespace {

// Without a header, a title and a total line of the same width do not hide
// the columns; they are lines that are not items.
TEST(StatementFields, AFileWithoutAHeaderIsReadByItsContent) {
    // All four lines have five fields, so width cannot tell items from the rest. The total line
    // even has a number in the amount column (2000.00 - 125.50 = 1874.50), but no date in the
    // first, and it must not become the ending balance either. The note counts lines from 1.
    const std::string text =
        "Checking,0042,,,\n"
        "\"11/03/2026\",\"-125.50\",\"*\",\"1042\",\"CHECK 1042\"\n"
        "\"11/15/2026\",\"2000.00\",\"*\",\"\",\"ACME CORP PAYROLL\"\n"
        "Total,1874.50,,,\n";
    Statement st;
    std::string error;
    ASSERT_EQ(read_csv_statement("s.csv", text, CsvOptions{false, {}}, st, error), 0) << error;
    ASSERT_EQ(st.items.size(), 2u);
    EXPECT_EQ(register_money_text(st.items[0].amount), "125.50-");
    EXPECT_EQ(st.items[0].check_number, 1042u);
    EXPECT_EQ(st.items[1].description, "ACME CORP PAYROLL");
    EXPECT_EQ(st.skipped_note, "Skipped 2 lines that are not items: 1, 4");
    EXPECT_FALSE(st.has_ending_balance);
}

}  // namespace
