#include "reconcile/statement.h"

#include "files/read_file.h"

namespace {

// OFX 1.x opens with its OFXHEADER lines, 2.x with an XML prolog and an
// <?OFX ...?> processing instruction; both have an <OFX> element.
bool looks_like_ofx(const std::string& text) {
    std::string head = text.substr(0, 4096);
    for (char& c : head)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    size_t start = head.find_first_not_of(" \t\r\n\xEF\xBB\xBF");
    if (start != std::string::npos && head.compare(start, 10, "OFXHEADER:") == 0) return true;
    return head.find("<?OFX") != std::string::npos || head.find("<OFX>") != std::string::npos;
}

}  // namespace

int read_statement(const std::string& path, const CsvOptions& options, Statement& out,
                   std::string& error) {
    std::string text, why;
    if (!read_regular_file(path, text, why)) {
        error = path + ": cannot be read: " + why;
        return STATEMENT_BAD;
    }
    if (looks_like_ofx(text)) return read_ofx_statement(path, text, out, error);
    return read_csv_statement(path, text, options, out, error);
}
