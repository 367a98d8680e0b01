/*
 * Turns a list of bank items into the text of a statement, in two OFX and two CSV forms. The OFX
 * forms share one body and differ in their header and in whether values get closing tags; the CSV
 * forms differ in delimiter, date, amount style and row order. Nothing is checked here, so an item
 * can carry a bad amount into an OFX file for error tests. Line breaks are part of the contract,
 * because tests expect certain line numbers.
 */
#include "statement_files.h"

#include <algorithm>
#include <string>

namespace {

// Cuts by position, so the date must have the full ten characters: "2026-12-03" gives "20261203".
std::string compact_date(const char* iso) {
    std::string d = iso;
    return d.substr(0, 4) + d.substr(5, 2) + d.substr(8, 2);
}

std::string us_date(const char* iso) {
    std::string d = iso;
    return d.substr(5, 2) + "/" + d.substr(8, 2) + "/" + d.substr(0, 4);
}

// "-2000.00" as "($2,000.00)": parentheses, a dollar sign, grouped thousands.
std::string us_amount(const std::string& amount, bool parentheses) {
    bool negative = amount[0] == '-';
    // The sign is taken off first, as the grouping below counts characters and would count a minus
    // as a digit. The amount must contain a decimal point.
    std::string digits = negative ? amount.substr(1) : amount;
    size_t point = digits.find('.');
    std::string whole = digits.substr(0, point), grouped;
    for (size_t i = 0; i < whole.size(); ++i) {
        // A comma goes in where the digits left are a multiple of three: in "2000" before the
        // second digit, with three left. The test on i keeps "300" from starting with a comma.
        if (i > 0 && (whole.size() - i) % 3 == 0) grouped += ',';
        grouped += whole[i];
    }
    std::string text = "$" + grouped + digits.substr(point);
    if (!negative) return text;
    return parentheses ? "(" + text + ")" : "-" + text;
}

// "2000.00" as "2.000,00".
std::string comma_amount(const std::string& magnitude) {
    size_t point = magnitude.find('.');
    std::string whole = magnitude.substr(0, point), grouped;
    for (size_t i = 0; i < whole.size(); ++i) {
        if (i > 0 && (whole.size() - i) % 3 == 0) grouped += '.';
        grouped += whole[i];
    }
    return grouped + "," + magnitude.substr(point + 1);
}

std::string ofx_body(const std::vector<BankItem>& items, const char* ending, bool xml) {
    // Writes one element that holds a value; the enclosing elements are closed in both forms.
    // Values are not escaped, so a name must not contain an ampersand or a less-than sign.
    auto leaf = [xml](const char* tag, const std::string& value) {
        std::string s = std::string("<") + tag + ">" + value;
        if (xml) s += std::string("</") + tag + ">";
        return s;
    };
    std::string out = "<OFX>\n<SIGNONMSGSRSV1><SONRS><STATUS>" + leaf("CODE", "0") +
                      leaf("SEVERITY", "INFO") + "</STATUS>" + leaf("DTSERVER", "20261231") +
                      leaf("LANGUAGE", "ENG") + "</SONRS></SIGNONMSGSRSV1>\n";
    out += "<BANKMSGSRSV1><STMTTRNRS>" + leaf("TRNUID", "1") + "<STATUS>" + leaf("CODE", "0") +
           leaf("SEVERITY", "INFO") + "</STATUS>\n<STMTRS>" + leaf("CURDEF", "USD") +
           "<BANKACCTFROM>" + leaf("BANKID", "121000358") + leaf("ACCTID", "0042") +
           leaf("ACCTTYPE", "CHECKING") + "</BANKACCTFROM>\n";
    out += "<BANKTRANLIST>" + leaf("DTSTART", "20261201") + leaf("DTEND", "20261231") + "\n";
    int id = 1;
    for (const BankItem& it : items) {
        // An item takes two lines, with the amount on the second. Moving a line break here changes
        // the line numbers expected in reports and error messages.
        out += "<STMTTRN>" + leaf("TRNTYPE", it.check ? "CHECK" : "OTHER") +
               leaf("DTPOSTED", compact_date(it.date)) + "\n" + leaf("TRNAMT", it.amount) +
               leaf("FITID", std::to_string(id++));
        if (it.check) out += leaf("CHECKNUM", std::to_string(it.check));
        out += leaf("NAME", it.name) + "</STMTTRN>\n";
    }
    out += "</BANKTRANLIST>\n";
    if (ending)
        out +=
            "<LEDGERBAL>" + leaf("BALAMT", ending) + leaf("DTASOF", "20261231") + "</LEDGERBAL>\n";
    out += "</STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>\n";
    return out;
}

std::string quoted(const std::string& s, char delimiter) {
    // Quotes a field only if it needs it, and doubles the quotes inside. The fee's name has both a
    // comma and quotes, so it is quoted under either delimiter.
    if (s.find_first_of(std::string("\"\r\n") + delimiter) == std::string::npos) return s;
    std::string out = "\"";
    for (char c : s) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

}  // namespace

std::string ofx1_statement(const std::vector<BankItem>& items, const char* ending) {
    std::string head =
        "OFXHEADER:100\r\nDATA:OFXSGML\r\nVERSION:102\r\nSECURITY:NONE\r\nENCODING:USASCII\r\n"
        "CHARSET:1252\r\nCOMPRESSION:NONE\r\nOLDFILEUID:NONE\r\nNEWFILEUID:NONE\r\n\r\n";
    return head + ofx_body(items, ending, false);
}

std::string ofx2_statement(const std::vector<BankItem>& items, const char* ending) {
    std::string head =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n"
        "<?OFX OFXHEADER=\"200\" VERSION=\"220\" SECURITY=\"NONE\" OLDFILEUID=\"NONE\" "
        "NEWFILEUID=\"NONE\"?>\n";
    return head + ofx_body(items, ending, true);
}

std::string csv_comma_statement(const std::vector<BankItem>& items) {
    std::string out = "Date,Description,Amount,Check Number,Balance\r\n";
    // Flips for each item, positive ones included, so in the December list the first withdrawal of
    // 10.00 is written -$10.00 and the second ($10.00).
    bool parentheses = false;
    for (const BankItem& it : items) {
        // Alternate the two ways of writing a negative amount.
        parentheses = !parentheses;
        out += us_date(it.date) + "," + quoted(it.name, ',') + "," +
               quoted(us_amount(it.amount, parentheses), ',') + "," +
               (it.check ? std::to_string(it.check) : "") + "," +
               quoted(us_amount(it.balance, false), ',') + "\r\n";
    }
    return out;
}

std::string csv_semicolon_statement(const std::vector<BankItem>& items) {
    std::string out = "\"Posting Date\";\"Payee\";\"Debit\";\"Credit\";\"Num\";\"Balance\"\n";
    // With the rows reversed, the ending balance stands in the first data row, not the last.
    std::vector<BankItem> newest_first(items.rbegin(), items.rend());
    for (const BankItem& it : newest_first) {
        std::string amount = it.amount;
        bool debit = amount[0] == '-';
        std::string magnitude = debit ? amount.substr(1) : amount;
        std::string balance = it.balance;
        // The balance loses its minus before grouping and gets it back in the row; grouped with
        // it, "-100.00" would become "-.100,00".
        bool negative_balance = balance[0] == '-';
        if (negative_balance) balance = balance.substr(1);
        out += std::string(it.date) + ";" + quoted(it.name, ';') + ";" +
               (debit ? comma_amount(magnitude) : "") + ";" +
               (debit ? "" : comma_amount(magnitude)) + ";" +
               (it.check ? std::to_string(it.check) : "") + ";" + (negative_balance ? "-" : "") +
               comma_amount(balance) + "\n";
    }
    return out;
}
