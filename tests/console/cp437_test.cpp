#include "console/cp437.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Cp437, GlyphsAppendAsUtf8OfOneToThreeBytes) {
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
        std::string out = "x";
        append_glyph_utf8(out, c.byte);
        EXPECT_EQ(out, std::string("x") + c.utf8) << static_cast<int>(c.byte);
    }
}

}  // namespace
