// Characters from the terminal turned into key codes, and the glyph table.
#include <gtest/gtest.h>

#include <set>

#include "console/console.h"
#include "console/cp437.h"
#include "console/terminal_keys.h"

namespace {

TEST(TerminalKeysTest, CharactersBecomePlainCodes) {
    struct Case {
        int value;
        int want;  // -1: no key at all
    } const cases[] = {
        // clang-format off
        {'\r', CODE_ENTER},          {'\n', CODE_ENTER},   // keypad Enter sends a line feed
        {127, CODE_BACKSPACE},       {8, CODE_CTRL_BACKSPACE},
        {27, CODE_ESCAPE},           {0, -1},              // 0 would start an extended key
        {3, 3},                      {26, 26},             // Ctrl-C, Ctrl-Z are keys
        {'a', 'a'},                  {'~', '~'},
        {0x00E9, 0x82},              {0x2550, 0xCD},       // é, double horizontal
        {0x00A0, 0xFF},              {0x263A, -1},         // no control byte from a glyph
        {0x4E00, -1},
        // clang-format on
    };
    for (const auto& c : cases) {
        int codes[2] = {-7, -7};
        int n = decode_terminal_key(false, c.value, codes);
        if (c.want < 0) {
            EXPECT_EQ(n, 0) << c.value;
        } else {
            ASSERT_EQ(n, 1) << c.value;
            EXPECT_EQ(codes[0], c.want) << c.value;
        }
    }
}

TEST(Cp437Test, EveryByteHasItsOwnPrintableGlyph) {
    std::set<char32_t> seen;
    for (int b = 1; b < 256; ++b) {
        char32_t u = CP437_GLYPHS[b];
        EXPECT_FALSE(u < 0x20 || (u >= 0x7F && u < 0xA0)) << "byte " << b;
        EXPECT_TRUE(seen.insert(u).second) << "byte " << b << " repeats a glyph";
    }
    EXPECT_EQ(CP437_GLYPHS[0], U' ');
    EXPECT_EQ(CP437_GLYPHS[static_cast<unsigned char>(BOX_DTL)], U'\u2554');
    EXPECT_EQ(CP437_GLYPHS[static_cast<unsigned char>(BOX_SV)], U'\u2502');
}

TEST(Cp437Test, TypedCharactersMapBackToTheirBytes) {
    for (int b = 0x20; b < 256; ++b) {
        if (b == 0x7F) continue;  // ⌂ is typed as nothing: 127 is a key of its own
        EXPECT_EQ(cp437_from_unicode(CP437_GLYPHS[b]), b) << b;
    }
    EXPECT_EQ(cp437_from_unicode(U'\u2302'), -1);
}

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
