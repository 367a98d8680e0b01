#include "reconcile/statement.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

bool read_regular_file(const std::string& path, std::string& out, std::string& why) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        why = std::strerror(errno);
        return false;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        why = "not a regular file";
        return false;
    }
    out.clear();
    char buf[65536];
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n > 0) {
            out.append(buf, static_cast<size_t>(n));
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            why = std::strerror(errno);
            close(fd);
            return false;
        }
    }
    close(fd);
    return true;
}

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
