#include "console/plain_text.h"

#include "console/cp437.h"

namespace {

// The length of the valid UTF-8 sequence at s[i] of a character that is not
// a control character (C1 included), or 0.
size_t printable_sequence(const std::string& s, size_t i) {
    char32_t u = 0;
    size_t len = utf8_at(s, i, u);
    // U+0080..U+009F are C1, control characters some terminals obey.
    bool ok = (u >= 0x20 && u < 0x7F) || u >= 0xA0;
    return ok ? len : 0;
}

}  // namespace

std::string plain_text(const std::string& text, PlainTextFor where, bool keep_line_ends) {
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        char c = text[i];
        if (c == '\n' && keep_line_ends) {
            out += c;
            ++i;
            continue;
        }
        if (where == PLAIN_FOR_GRID) {
            out += static_cast<unsigned char>(c) < 0x20 ? '?' : c;
            ++i;
            continue;
        }
        size_t len = printable_sequence(text, i);
        if (len == 0) {
            out += '?';
            ++i;
        } else {
            out.append(text, i, len);
            i += len;
        }
    }
    return out;
}
