// The PC code page 437: what each byte of the grid looks like.
#pragma once
#include <cstdint>
#include <string>

// Unicode of the glyph of each byte, control bytes included (0 is a blank).
extern const char32_t CP437_GLYPHS[256];
// Appends the glyph of byte c to out in UTF-8.
void append_glyph_utf8(std::string& out, unsigned char c);
// The byte whose glyph is code point u, or -1 when there is none.
int cp437_from_unicode(char32_t u);
// A printable ASCII stand-in for a byte where UTF-8 cannot be shown; box
// bytes are better drawn with the terminal's line characters.
char cp437_ascii(unsigned char c);

// The code point of the valid UTF-8 sequence at s[i] and its length, or 0
// for a byte that starts none (overlong forms and surrogates included).
size_t utf8_at(const std::string& s, size_t i, char32_t& u);
