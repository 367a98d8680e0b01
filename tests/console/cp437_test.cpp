// The glyph table of code page 437 and what it gives back.
#include "console/cp437.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "console/console.h"

namespace {

TEST(Cp437Test, GlyphsAppendAsUtf8OfOneToThreeBytes) {
    const struct {
        unsigned char byte;
        const char* utf8;
    } cases[] = {
        {'A', "A"},
        {0x00, " "},
        {0x81, "\xC3\xBC"},      // u with diaeresis
        {0xB3, "\xE2\x94\x82"},  // box drawing vertical
        {0x01, "\xE2\x98\xBA"},  // smiling face
        {0xFF, "\xC2\xA0"},      // no-break space
    };
    for (const auto& c : cases) {
        // Starting with an "x" shows that the glyph is added to the string and does not replace
        // it.
        std::string out = "x";
        append_glyph_utf8(out, c.byte);
        EXPECT_EQ(out, std::string("x") + c.utf8) << static_cast<int>(c.byte);
    }
}

TEST(Cp437Test, EveryByteHasItsOwnPrintableGlyph) {
    std::set<char32_t> seen;
    // Byte 0 is left out because its glyph is a blank, the same as that of 0x20, and would count
    // as a repeat.
    for (int b = 1; b < 256; ++b) {
        char32_t u = CP437_GLYPHS[b];
        // Rules out the control characters: those below 0x20, 0x7F, and 0x80 to 0x9F.
        EXPECT_FALSE(u < 0x20 || (u >= 0x7F && u < 0xA0)) << "byte " << b;
        EXPECT_TRUE(seen.insert(u).second) << "byte " << b << " repeats a glyph";
    }
    EXPECT_EQ(CP437_GLYPHS[0], U' ');
    // The box constants may be negative where char is signed, so the cast is needed before they
    // can serve as an index.
    EXPECT_EQ(CP437_GLYPHS[static_cast<unsigned char>(BOX_DTL)], U'\u2554');
    EXPECT_EQ(CP437_GLYPHS[static_cast<unsigned char>(BOX_SV)], U'\u2502');
}

TEST(Cp437Test, TypedCharactersMapBackToTheirBytes) {
    // The way back is checked from 0x20 on only; the glyphs of lower bytes are not covered here.
    for (int b = 0x20; b < 256; ++b) {
        if (b == 0x7F) continue;  // ⌂ is typed as nothing: 127 is a key of its own
        EXPECT_EQ(cp437_from_unicode(CP437_GLYPHS[b]), b) << b;
    }
    EXPECT_EQ(cp437_from_unicode(U'\u2302'), -1);
}

// Each byte, control codes included, must yield a character from 0x20 to 0x7E.
TEST(Cp437Test, AsciiStandInsArePrintable) {
    for (int b = 0; b < 256; ++b) {
        char c = cp437_ascii(static_cast<unsigned char>(b));
        EXPECT_TRUE(c >= 0x20 && c < 0x7F) << b;
    }
    EXPECT_EQ(cp437_ascii(0x82), 'e');
    EXPECT_EQ(cp437_ascii(0xCD), '=');
    EXPECT_EQ(cp437_ascii('Q'), 'Q');
}

}  // namespace
