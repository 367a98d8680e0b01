/*
 * Walks the text byte by byte, copying printable ASCII and whole valid UTF-8 sequences and writing
 * '?' for a byte that fits neither.
 */
#include "reconcile/statement_text.h"

std::string printable_text(const std::string& s) {
    std::string out;
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c >= 0x20 && c < 0x7F) {
            out += s[i++];
            continue;
        }
        size_t len = c >= 0xF0 && c < 0xF5 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
        if (c >= 0xF5) len = 0;
        char32_t u = len == 2 ? c & 0x1F : len == 3 ? c & 0x0F : c & 0x07;
        bool ok = len > 0 && i + len <= s.size();
        for (size_t k = 1; ok && k < len; ++k) {
            unsigned char t = static_cast<unsigned char>(s[i + k]);
            ok = (t & 0xC0) == 0x80;
            u = (u << 6) | (t & 0x3F);
        }
        ok = ok && u >= 0xA0 && (u < 0xD800 || u > 0xDFFF) && u <= 0x10FFFF &&
             !(len == 3 && u < 0x800) && !(len == 4 && u < 0x10000);
        if (ok) {
            out.append(s, i, len);
            i += len;
        } else {
            out += '?';
            ++i;
        }
    }
    return out;
}
