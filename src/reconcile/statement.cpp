/*
 * Takes a statement from a path on disk to parsed items. read_statement checks the size, loads the
 * whole file into memory, then lets looks_like_ofx inspect the start of the text to pick the OFX
 * or the CSV reader. Failures before that point give EXIT_REFUSED; after it the chosen reader's
 * own result is passed through.
 */
#include "reconcile/statement.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "console/exit_status.h"
#include "console/plain_text.h"
#include "files/read_file.h"

namespace {

// OFX 1.x opens with its OFXHEADER lines, 2.x with an XML prolog and an
// <?OFX ...?> processing instruction; both have an <OFX> element.
bool looks_like_ofx(const std::string& text) {
    std::string head = text.substr(0, 4096);
    for (char& c : head)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    // The set includes the three bytes of a UTF-8 byte order mark, so OFXHEADER: is still found at
    // the first real character.
    size_t start = head.find_first_not_of(" \t\r\n\xEF\xBB\xBF");
    if (start != std::string::npos && head.compare(start, 10, "OFXHEADER:") == 0) return true;
    return head.find("<?OFX") != std::string::npos || head.find("<OFX>") != std::string::npos;
}

// "40.5 MiB (42467328 bytes)".
std::string size_text(long long bytes) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.1f MiB (%lld bytes)",
                  static_cast<double>(bytes) / (1024.0 * 1024.0), bytes);
    return buf;
}

}  // namespace

int read_statement(const std::string& path, const CsvOptions& options, Statement& out,
                   std::string& error) {
    std::string shown = plain_text(path);
    struct stat st {};
    // Asking for the size first lets the message state it without loading the file. A failed stat
    // is not an error yet: read_whole_file decides.
    if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > STATEMENT_LIMIT) {
        error = shown + ": " + size_text(st.st_size) + " is more than a statement may be (" +
                size_text(STATEMENT_LIMIT) + "); download a shorter period";
        return EXIT_REFUSED;
    }
    std::string text;
    ReadFileOptions how;
    how.limit = static_cast<size_t>(STATEMENT_LIMIT);
    int read = read_whole_file(path.c_str(), text, how);
    // Still needed after the check above, since stat may have failed or the file may have grown.
    if (read == READ_FILE_TOO_LARGE) {
        error = shown + ": more than a statement may be (" + size_text(STATEMENT_LIMIT) +
                "); download a shorter period";
        return EXIT_REFUSED;
    }
    if (read != READ_FILE_OK) {
        error = shown + ": cannot be read: " +
                (read == READ_FILE_NOT_REGULAR ? std::string("not a regular file")
                                               : std::string(std::strerror(errno)));
        return EXIT_REFUSED;
    }
    if (looks_like_ofx(text)) return read_ofx_statement(path, text, out, error);
    return read_csv_statement(path, text, options, out, error);
}
