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

std::string trimmed(const std::string& text) {
    size_t b = text.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return std::string();
    size_t e = text.find_last_not_of(" \t\r\n");
    return text.substr(b, e - b + 1);
}

uint32_t statement_check_number(const std::string& text) {
    if (text.empty() || text.size() > 9) return 0;
    for (char c : text)
        if (c < '0' || c > '9') return 0;
    return static_cast<uint32_t>(std::stoul(text));
}
