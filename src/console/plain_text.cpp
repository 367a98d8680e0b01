#include "console/plain_text.h"

namespace {

// The length of the valid UTF-8 sequence at s[i] of a character that is not
// a control character (C1 included), or 0.
size_t printable_sequence(const std::string& s, size_t i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c >= 0x20 && c < 0x7F) return 1;
    size_t len = c >= 0xC2 && c < 0xE0   ? 2
                 : c >= 0xE0 && c < 0xF0 ? 3
                 : c >= 0xF0 && c < 0xF5 ? 4
                                         : 0;
    if (len == 0 || i + len > s.size()) return 0;
    char32_t u = len == 2 ? c & 0x1F : len == 3 ? c & 0x0F : c & 0x07;
    for (size_t k = 1; k < len; ++k) {
        unsigned char t = static_cast<unsigned char>(s[i + k]);
        if ((t & 0xC0) != 0x80) return 0;
        u = (u << 6) | (t & 0x3F);
    }
    // Overlong forms and surrogates are no characters; U+0080..U+009F are C1.
    bool ok = u >= 0xA0 && (u < 0xD800 || u > 0xDFFF) && u <= 0x10FFFF &&
              !(len == 3 && u < 0x800) && !(len == 4 && u < 0x10000);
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
