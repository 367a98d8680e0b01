// The one sanitizer of text from files: nothing a terminal would obey gets
// through, and everything it shows as itself stays.
#include "console/plain_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(PlainText, OnAStreamOnlyPrintableUtf8Stays) {
    struct Case {
        const char* what;
        std::string raw;
        std::string shown;
    };
    const Case cases[] = {
        {"plain ASCII", "checking.001 row 3", "checking.001 row 3"},
        {"an OSC retitling the terminal", "\x1b]2;OWNED\x07", "?]2;OWNED?"},
        {"a CSI clearing it", "\x1b[2J\x1b[H", "?[2J?[H"},
        {"a fake line after a carriage return", "x\rReconciled.\n", "x?Reconciled.?"},
        {"DEL and backspace", "a\x7f\bb", "a??b"},
        {"C1 as UTF-8 (U+009B, a CSI to some terminals)",
         "\xc2\x9b"
         "31m",
         "?"
         "?31m"},
        {"C1 as one byte",
         "\x9b"
         "31m",
         "?31m"},
        {"accented letters and a euro sign", "caf\xc3\xa9 \xe2\x82\xac",
         "caf\xc3\xa9 \xe2\x82\xac"},
        {"a code page 437 byte, not UTF-8", "caf\x82", "caf?"},
        {"an overlong slash", "\xc0\xaf", "??"},
        {"a surrogate", "\xed\xa0\x80", "???"},
        {"a sequence cut short", "\xe2\x82", "??"},
        {"a four-byte character", "\xf0\x9f\x99\x82", "\xf0\x9f\x99\x82"},
        {"beyond U+10FFFF", "\xf4\x90\x80\x80", "????"},
        {"a NUL", std::string("a\0b", 3), "a?b"},
    };
    for (const Case& c : cases) EXPECT_EQ(plain_text(c.raw), c.shown) << c.what;
}

TEST(PlainText, LineEndsStayOnlyWhenAsked) {
    EXPECT_EQ(plain_text("one\ntwo\x1b\n", PLAIN_FOR_STREAM, true), "one\ntwo?\n");
    EXPECT_EQ(plain_text("one\ntwo", PLAIN_FOR_STREAM, false), "one?two");
    EXPECT_EQ(plain_text("one\ntwo", PLAIN_FOR_GRID, true), "one\ntwo");
}

// The grid shows each byte as its code page 437 glyph: only the bytes below
// a blank, which the console acts on, are replaced.
TEST(PlainText, OnTheGridOnlyBytesBelowABlank) {
    EXPECT_EQ(plain_text("checking.\b\n\x1b"
                         "1",
                         PLAIN_FOR_GRID),
              "checking.???1");
    EXPECT_EQ(plain_text("caf\x82 \xcd\x7f", PLAIN_FOR_GRID), "caf\x82 \xcd\x7f");
}

}  // namespace
