// Bytes from the terminal turned into key codes.
#include "console/terminal_keys.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "console/console.h"

namespace {

using Codes = std::vector<int>;
// Feeds raw terminal bytes to the decoder and compares the key codes that come out. The decoder's
// settings are global, so tests set them before decoding and put the common ones back where they
// changed them. Tables hand over a whole byte string and get its codes at once; the tests of split
// input feed pieces and collect codes in a queue, where the return value tells whether bytes are
// being held back. A key that is recognised but has no use gives this pair, while reports that are
// no keys, such as those of a mouse, give no codes.
const Codes UNUSED = {0, SCAN_UNUSED_KEY};

// An extended key is two codes, 0 and then its scan code. This is also why a NUL byte must give
// nothing: a bare 0 would turn the next code into a scan code.
Codes ext(int scan) {
    return {0, scan};
}

struct ByteCase {
    const char* what;
    // With nothing to follow, an unfinished sequence has to be settled: Escape alone is the Escape
    // key, Escape and [ is Alt-[, and a sequence broken off after its first parameter gives
    // nothing.
    std::string bytes;  // arriving at once, nothing after them
    Codes want;
};

// One table for the decoding every terminal shares; the terminal types'
// own sequences are tried in a real terminal (tests/e2e).
TEST(TerminalKeysTest, EveryByteSequenceDecodesToItsKeyOrToNothing) {
    // clang-format off
    const ByteCase cases[] = {
        {"Enter", "\r", {CODE_ENTER}},
        {"line feed stays line feed", "\n", {CODE_LINE_FEED}},
        {"Backspace as kbs says", "\x7f", {CODE_BACKSPACE}},
        {"the other is Ctrl-Backspace", "\b", {CODE_CTRL_BACKSPACE}},
        {"Escape alone", "\x1b", {CODE_ESCAPE}},
        {"NUL would start an extended key", std::string(1, '\0'), {}},
        {"Ctrl-C and Ctrl-Z are keys", "\x03\x1a", {3, 26}},
        {"letters", "a~", {'a', '~'}},
        {"e acute", "\xc3\xa9", {0x82}},
        {"double horizontal", "\xe2\x95\x90", {0xCD}},
        {"no byte for a smiley", "\xe2\x98\xba", {}},
        {"no byte for a CJK sign", "\xe4\xb8\x80", {}},
        {"a stray continuation byte", "\x80x", {'x'}},
        {"Up", "\x1b[A", ext(SCAN_UP)},
        {"Up, application mode", "\x1bOA", ext(SCAN_UP)},
        {"Home", "\x1b[H", ext(SCAN_HOME)},
        {"End", "\x1bOF", ext(SCAN_END)},
        {"Home, vt220 style", "\x1b[1~", ext(SCAN_HOME)},
        {"Home, rxvt", "\x1b[7~", ext(SCAN_HOME)},
        {"End, rxvt", "\x1b[8~", ext(SCAN_END)},
        {"Ins", "\x1b[2~", ext(SCAN_INS)},
        {"Del", "\x1b[3~", ext(SCAN_DEL)},
        {"PgUp", "\x1b[5~", ext(SCAN_PGUP)},
        {"PgDn", "\x1b[6~", ext(SCAN_PGDN)},
        {"F9", "\x1b[20~", ext(SCAN_F9)},
        {"F10", "\x1b[21~", ext(SCAN_F10)},
        {"Alt-D", "\x1b" "d", ext(SCAN_ALT_D)},
        {"Alt-Shift-D", "\x1b" "D", ext(SCAN_ALT_D)},
        {"Ctrl-Left (xterm)", "\x1b[1;5D", UNUSED},
        {"Ctrl-Right (xterm)", "\x1b[1;5C", UNUSED},
        {"Alt-Right (xterm)", "\x1b[1;3C", UNUSED},
        {"Shift-Up (xterm)", "\x1b[1;2A", UNUSED},
        {"Ctrl-Home (xterm)", "\x1b[1;5H", UNUSED},
        {"Ctrl-PgDn", "\x1b[6;5~", UNUSED},
        {"Ctrl-Ins", "\x1b[2;5~", UNUSED},
        {"Ctrl-Del", "\x1b[3;5~", UNUSED},
        {"Shift-F9", "\x1b[20;2~", UNUSED},
        {"Ctrl-Up, old application form", "\x1bO5A", UNUSED},
        {"Shift-Up (rxvt)", "\x1b[a", UNUSED},
        {"Ctrl-Up (rxvt)", "\x1bOa", UNUSED},
        {"Shift-Ins (rxvt)", "\x1b[2$", UNUSED},
        {"Ctrl-Ins (rxvt)", "\x1b[2^", UNUSED},
        {"Ctrl-Shift-Ins (rxvt)", "\x1b[2@", UNUSED},
        {"Ctrl-Home (rxvt)", "\x1b[7^", UNUSED},
        {"Alt-Up (rxvt)", "\x1b\x1b[A", UNUSED},
        {"Alt-Home (rxvt)", "\x1b\x1b[7~", UNUSED},
        {"F1", "\x1bOP", UNUSED},
        {"Ctrl-F3", "\x1b[1;5R", UNUSED},
        {"F1 (Linux console)", "\x1b[[A", UNUSED},
        {"F5", "\x1b[15~", UNUSED},
        {"F11", "\x1b[23~", UNUSED},
        {"F12", "\x1b[24~", UNUSED},
        {"F13", "\x1b[25~", UNUSED},
        {"F19", "\x1b[33~", UNUSED},
        {"F20", "\x1b[34~", UNUSED},
        {"keypad 5", "\x1b[E", UNUSED},
        {"keypad 5 (Linux console)", "\x1b[G", UNUSED},
        {"Shift-Tab", "\x1b[Z", UNUSED},
        {"Ctrl-Enter, modifyOtherKeys", "\x1b[27;5;13~", UNUSED},
        {"a key in the CSI u form", "\x1b[97;5u", UNUSED},
        {"keypad 0", "\x1bOp", {'0'}},
        {"keypad 9", "\x1bOy", {'9'}},
        {"keypad .", "\x1bOn", {'.'}},
        {"keypad +", "\x1bOk", {'+'}},
        {"keypad -", "\x1bOm", {'-'}},
        {"keypad *", "\x1bOj", {'*'}},
        {"keypad Enter", "\x1bOM", {CODE_ENTER}},
        {"X10 mouse report", "\x1b[M !!", {}},
        {"X10 mouse report, high bytes", "\x1b[M\xe0\xff\xff" "5", {'5'}},
        {"SGR mouse press", "\x1b[<0;10;5M", {}},
        {"SGR mouse release", "\x1b[<0;10;5m", {}},
        {"urxvt mouse report", "\x1b[32;10;5M", {}},
        {"focus in", "\x1b[I", {}},
        {"focus out", "\x1b[O", {}},
        {"DEC mode report", "\x1b[?2004;2$y", {}},
        {"ANSI mode report", "\x1b[4;2$y", {}},
        {"cursor position report", "\x1b[12;40R", {}},
        {"device attributes", "\x1b[?62;22c", {}},
        {"status report", "\x1b[0n", {}},
        {"an unknown sequence with intermediates", "\x1b[1 q", {}},
        {"an unfinished sequence", "\x1b[1;", {}},
        // Alt with a key, or Escape and a key arriving together: one key no
        // editor uses (Alt-q once opened the menu and chose Quit).
        {"Alt-q", "\x1bq", UNUSED},
        {"Alt-Q and more keys", "\x1bQ12", {0, SCAN_UNUSED_KEY, '1', '2'}},
        {"Alt-4", "\x1b" "4", UNUSED},
        {"Alt-?", "\x1b?", UNUSED},
        {"Alt-e-acute", "\x1b\xc3\xa9x", {0, SCAN_UNUSED_KEY, 'x'}},
        {"Alt-Backspace", "\x1b\x7f", UNUSED},
        {"Escape twice", "\x1b\x1b", {CODE_ESCAPE, CODE_ESCAPE}},
        {"Escape twice, then Alt-q", "\x1b\x1bq", {CODE_ESCAPE, 0, SCAN_UNUSED_KEY}},
        {"Alt-[", "\x1b[", UNUSED},
        {"Alt-O", "\x1bO", UNUSED},
        {"Alt-Enter", "\x1b\r", UNUSED},
        {"pasted text: characters and Enter only",
         "\x1b[200~12\r3\n\t\x1b[A\x7f\b\x1b\x1b" "d4\xc3\xa9\x1b[201~\n",
         {'1', '2', CODE_ENTER, '3', '4', 0x82, CODE_LINE_FEED}},
        {"keys around a mouse report", "1\x1b[<35;1;1M2", {'1', '2'}},
        {"8-bit CSI as UTF-8", "\xc2\x9b" "1;5D", UNUSED},
        {"8-bit SS3 as UTF-8", "\xc2\x8f" "A", ext(SCAN_UP)},
        {"an overlong sequence types none of its digits",
         "\x1b[" + std::string(5000, '1') + "A7", {'7'}},
    };
    // clang-format on
    for (const auto& c : cases) {
        // Backspace sends 127, the input is UTF-8 and no sequences are named by the terminal. Set
        // again before a case, so the table does not depend on what an earlier test left.
        set_terminal_keys(127, true, {});
        EXPECT_EQ(decode_terminal_bytes(c.bytes), c.want) << c.what;
    }
}

TEST(TerminalKeysTest, TheTerminalsOwnFactsComeFirst) {
    struct Case {
        const char* what;
        int backspace;
        // Byte sequences the terminal's own description gives for keys. The flag marks an extended
        // key: F9 and Home carry true and come out as 0 and a scan code, Enter carries false and
        // comes out as a single code.
        std::vector<NamedSequence> named;
        std::string bytes;
        Codes want;
    } const cases[] = {
        {"kbs ^H: ^H is Backspace", 8, {}, "\b", {CODE_BACKSPACE}},
        {"kbs ^H: DEL is Ctrl-Backspace", 8, {}, "\x7f", {CODE_CTRL_BACKSPACE}},
        // The keypad is in application mode: its 7 stays 7 where the entry
        // (vt100's) names the same bytes for F9.
        {"the keypad's 7 over a named F9", 127, {{"\x1bOw", SCAN_F9, true}}, "\x1bOw", {'7'}},
        {"the keypad's Enter named", 127, {{"\x1bOM", CODE_ENTER, false}}, "\x1bOM", {CODE_ENTER}},
        {"a named F9 on another SS3 sequence",
         127,
         {{"\x1bOP", SCAN_F9, true}},
         "\x1bOP",
         ext(SCAN_F9)},
        {"a named Home", 127, {{"\x1b[1~", SCAN_HOME, true}}, "\x1b[1~", ext(SCAN_HOME)},
        {"Alt with a named key is unused",
         127,
         {{"\x1bOM", CODE_ENTER, false}},
         "\x1b\x1bOM",
         UNUSED},
    };
    for (const auto& c : cases) {
        // Of the two bytes 8 and 127, the one named here is Backspace and the other becomes
        // Ctrl-Backspace.
        set_terminal_keys(c.backspace, true, c.named);
        EXPECT_EQ(decode_terminal_bytes(c.bytes), c.want) << c.what;
    }
    // The settings outlast the test, so the last case's backspace and named sequences are replaced
    // by the common ones.
    set_terminal_keys(127, true, {});
}

// The tty's erase character is Backspace as well as kbs: under vt220 the
// Backspace key sends DEL, which its description (kbs ^H) does not name.
TEST(TerminalKeysTest, TheTtysEraseCharacterIsBackspaceToo) {
    struct Case {
        const char* what;
        int backspace;  // kbs
        // 0 stands for no erase character. Either source is enough to make 8 or 127 Backspace, so
        // with kbs 8 and erase 127 both bytes are; a printable character such as # is still typed
        // as itself.
        int erase;      // VERASE
        std::string bytes;
        Codes want;
    } const cases[] = {
        {"kbs ^H, erase DEL: DEL", 8, 127, "\x7f", {CODE_BACKSPACE}},
        {"kbs ^H, erase DEL: ^H", 8, 127, "\b", {CODE_BACKSPACE}},
        {"kbs DEL, erase DEL: ^H stays Ctrl-Backspace", 127, 127, "\b", {CODE_CTRL_BACKSPACE}},
        {"kbs DEL, erase ^H: ^H", 127, 8, "\b", {CODE_BACKSPACE}},
        {"an erase character that is a letter is a letter",
         127,
         '#',
         "#\b",
         {'#', CODE_CTRL_BACKSPACE}},
        {"no erase character", 8, 0, "\x7f", {CODE_CTRL_BACKSPACE}},
    };
    for (const auto& c : cases) {
        // The erase character is an optional last argument; the other tests leave it out.
        set_terminal_keys(c.backspace, true, {}, c.erase);
        EXPECT_EQ(decode_terminal_bytes(c.bytes), c.want) << c.what;
    }
    set_terminal_keys(127, true, {});
}

TEST(TerminalKeysTest, AnAltCharacterSplitAcrossReadsIsWaitedForAndReadWhole) {
    set_terminal_keys(127, true, {});
    std::deque<int> out;
    // Escape and the first of the two bytes of an e acute. Decoded now, the pair would lose its
    // second byte, which would then arrive as a stray.
    feed_terminal_bytes("\x1b\xc3", 2);
    // The first argument says whether the wait for more bytes is over. True comes back while bytes
    // are held, and the caller is then expected to feed more or to call again with true.
    EXPECT_TRUE(decode_terminal_input(false, out));
    EXPECT_TRUE(out.empty());
    feed_terminal_bytes(
        "\xa9"
        "5",
        2);
    // The character is complete, so Alt with it becomes one unused key. The 5 that came in the
    // same read is a key of its own, and nothing is held any longer.
    EXPECT_FALSE(decode_terminal_input(false, out));
    EXPECT_EQ(Codes(out.begin(), out.end()), (Codes{0, SCAN_UNUSED_KEY, '5'}));
}

TEST(TerminalKeysTest, WithoutUtf8The8BitIntroducersAreSingleBytes) {
    // The second argument turns UTF-8 off. The single byte 0x9B then opens a sequence as Escape
    // and [ do, so the first case is Ctrl-Left, and 0x8F stands for Escape and O, so the second is
    // Down. In UTF-8 the same introducers take two bytes, 0xC2 and the byte itself.
    set_terminal_keys(127, false, {});
    EXPECT_EQ(decode_terminal_bytes("\x9b"
                                    "1;5D"),
              UNUSED);
    EXPECT_EQ(decode_terminal_bytes("\x8f"
                                    "B"),
              ext(SCAN_DOWN));
    // Back to UTF-8, since the setting would stay in force for whatever is decoded next.
    set_terminal_keys(127, true, {});
}

TEST(TerminalKeysTest, ASequenceSplitAcrossReadsIsWaitedForAndReadWhole) {
    set_terminal_keys(127, true, {});
    std::deque<int> out;
    // The 7 is complete and must come out at once; only the Escape after it is held.
    feed_terminal_bytes("7\x1b", 2);
    EXPECT_TRUE(decode_terminal_input(false, out)) << "the Escape may begin a sequence";
    EXPECT_EQ(Codes(out.begin(), out.end()), Codes{'7'});
    feed_terminal_bytes("[1;5", 4);
    EXPECT_TRUE(decode_terminal_input(false, out));
    // The D completes Escape [1;5D, which is Ctrl-Left and has no use here, and the 8 follows as
    // an ordinary key. The queue is added to and not emptied by decoding, so the 7 from the first
    // call still stands at its front.
    feed_terminal_bytes("D8", 2);
    EXPECT_FALSE(decode_terminal_input(false, out));
    EXPECT_EQ(Codes(out.begin(), out.end()), (Codes{'7', 0, SCAN_UNUSED_KEY, '8'}));

    // Nothing more within the delay: the Escape is the Escape key.
    out.clear();
    // The last decode returned false, so nothing is left over from the sequence above and this
    // Escape stands alone.
    feed_terminal_bytes("\x1b", 1);
    EXPECT_TRUE(decode_terminal_input(false, out));
    EXPECT_TRUE(out.empty());
    // Passing true says that the delay has run out. The held Escape is given out as a key, and
    // false comes back because nothing is waiting any more.
    EXPECT_FALSE(decode_terminal_input(true, out));
    EXPECT_EQ(Codes(out.begin(), out.end()), Codes{CODE_ESCAPE});
}

}  // namespace
