/*
 * Reads at most 20 bytes, cuts trailing blanks and NULs, then copies printable ASCII as it is and
 * turns each other byte into its glyph.
 */
#include "series/comment_utf8.h"

#include <cstring>

#include "console/cp437.h"

std::string comment_utf8(const char* comment) {
    std::string out;
    size_t n = strnlen(comment, 20);
    while (n > 0 && (comment[n - 1] == ' ' || comment[n - 1] == '\0')) --n;
    for (size_t i = 0; i < n; ++i) {
        unsigned char c = static_cast<unsigned char>(comment[i]);
        if (c >= 0x20 && c < 0x7F)
            out += static_cast<char>(c);
        else
            append_glyph_utf8(out, c);
    }
    return out;
}
