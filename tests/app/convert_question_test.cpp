// The version-1 question and what the program does with its answer: the
// loader only reports a version-1 file; the program asks, then converts or
// ends with 41.
#include "app/convert_question.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "app/open_account_file.h"
#include "console/clock.h"
#include "console/console.h"
#include "console/headless.h"
#include "files/account_file.h"
#include "register/register.h"
#include "support/bad_files.h"
#include "support/child_run.h"
#include "support/fixtures.h"
#include "support/test_support.h"

namespace {

using AccountFileTest = RegisterLoadTest;
// Exit paths run in a child process.
using AccountFileDeathTest = AccountFileTest;
using BadFiles = HeadlessFilesTest;

}  // namespace

// Asks the question once per key list, then checks the screen the last case left: the box on rows
// 6 to 16, the waiting text on row 25 and the cursor at the start of that row.
TEST(AskConvertVersion1, DrawsTheBoxAndTakesOnlyYesOrNo) {
    struct Case {
        std::vector<int> keys;
        char answer;
    };
    // The last list mixes in keys that are no answer. 0x4E is the letter N in ASCII, but after a 0
    // it is a scan code; taken as a letter it would give 'N' with the y still queued.
    const Case cases[] = {
        {{'y'}, 'Y'},
        {{'Y'}, 'Y'},
        {{'n'}, 'N'},
        {{'N'}, 'N'},
        {{CODE_ESCAPE}, 'N'},
        {{'x', CODE_ENTER, ' ', 0, SCAN_UP, 0, 0x4E, 'y'},
         'Y'},  // an extended key's scan code is not a letter
    };
    for (const Case& c : cases) {
        headless_reset();
        headless_push_keys(c.keys);
        EXPECT_EQ(ask_convert_version1(), c.answer);
        // A key left in the queue would be read as the answer to whatever is asked next.
        EXPECT_EQ(headless_keys_left(), 0);
    }
    // clang-format off
    const char* expected[] = {
        "+============================================================================+",
        "|              TALVENO - Marvolentique Checking Account Balancer             |",
        "+============================================================================+",
        "|                  Your account file is detected to be from                  |",
        "|                  Version 1.0 of TALVENO.  It is necessary                  |",
        "|                  to convert this single file into several                  |",
        "|                  new, smaller files.  You can still access                 |",
        "|                  these files from the \"ESCape\" menu.                       |",
        "+============================================================================+",
        "|            Press Y for yes to convert, N for no to not convert...          |",
        "+============================================================================+",
    };
    // clang-format on
    std::string screen = headless_screen_ascii();
    // Each row of the dump takes 81 characters, 80 cells and a separator, so index 5 is screen row
    // 6. The expected texts are 78 wide and the two blanks fill the row.
    for (size_t i = 0; i < 11; ++i)
        EXPECT_EQ(screen.substr((5 + i) * 81, 80), std::string(expected[i]) + "  ") << i;
    // The ASCII dump shows corners and tees alike as '+', so the screen's own bytes are checked to
    // tell them apart.
    EXPECT_EQ(headless_row(6).substr(0, 2), "\xC9\xCD");
    EXPECT_EQ(headless_row(6).substr(77, 1), "\xBB");
    EXPECT_EQ(headless_row(8).substr(0, 1), "\xCC");
    EXPECT_EQ(headless_row(8).substr(77, 1), "\xB9");
    EXPECT_EQ(headless_row(16).substr(0, 1), "\xC8");
    EXPECT_EQ(headless_row(16).substr(77, 1), "\xBC");
    EXPECT_EQ(headless_row(25), std::string(33, ' ') + "Please wait..." + std::string(33, ' '));
    EXPECT_EQ(get_text_position().row, 25);
    EXPECT_EQ(get_text_position().col, 1);
}

// Goes the whole way from a version-1 file on disk, through a typed Y, to the loaded register and
// the rewritten file.
TEST_F(AccountFileTest, Version1FileIsConvertedThenLoaded) {
    clock_fix("06/16/90", "09:05:07");
    const std::string v1 = crlf(
        "1.00  checking.act  checking.act \n   1   06/15/90   14:30:00\n"
        "\"X\"0  \"+\"500.0  \"+\"500.0  \"+\"500.0  \"opening twenty chars\" \n"
        "\" \"101  \"+\"0.0  \"+\"500.0  \"+\"500.0  \"                    \" \n");
    write_file("checking.act", v1);
    headless_reset();
    headless_type("Y");
    open_account_file("checking.act");
    clock_fix("", "");
    EXPECT_STREQ(reg.version, "2.00");
    EXPECT_EQ(reg.entry_count, 1);
    EXPECT_EQ(is_active_file, 1);
    // The old file marks this row X; the converted row carries 'O'.
    EXPECT_EQ(reg.slots[0].mark, 'O');
    // The old comment fills 20 characters and the register keeps 19, so its final s is gone.
    EXPECT_STREQ(reg.slots[0].comment, "opening twenty char");
    EXPECT_EQ(reg.slots[1].number, 101);
    EXPECT_EQ(read_file("act_prev.old"), v1);
    // The file on disk must be what the loaded register would write, so that memory and disk agree
    // after the conversion.
    EXPECT_EQ(read_file("checking.act"), format_account_text());
}

TEST_F(AccountFileDeathTest, Version1FileDeclinedEndsWith41) {
    // This style starts the test program anew for the child, so the lines before EXPECT_EXIT, the
    // writing of the file among them, run there as well.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string v1 = "1.00  checking.act  checking.act \r\n   0   06/16/90   09:05:07\r\n";
    write_file("checking.act", v1);
    EXPECT_EXIT(
        {
            headless_reset();
            headless_type("N");
            open_account_file("checking.act");
        },
        ::testing::ExitedWithCode(EXIT_VERSION1_DECLINED), "");
    EXPECT_EQ(read_file("checking.act"), v1);
}

// A version-1 file that ends early is still converted as far as its lines go; a declined one stays
// byte for byte as it was.
TEST_F(BadFiles, Version1FilesCutShort) {
    struct Case {
        const char* what;
        std::string bytes;
        const char* answer;
        int status;
        int files;         // numbered files written
        // Row 0 is not counted, so two lines give 1. The declined cases hold -1, which is not
        // compared: their child exits inside open_account_file.
        int active_count;  // entry_count of the new checking.act
    };
    // A count of 5 stands for six lines, rows 0 to 5. The third line still counts as a row when
    // cut, giving 2. With a count of 999 the header decides the number of files: two numbered ones
    // are made though one line is there.
    const Case cases[] = {
        {"header only", version1_file_text(5, 0, 50), "Y", 0, 0, 0},
        {"two of six lines", version1_file_text(5, 2, 50), "Y", 0, 0, 1},
        {"cut inside a line",
         version1_file_text(5, 3, 50).substr(0, version1_file_text(5, 3, 50).size() - 30), "Y", 0,
         0, 2},
        {"count for three files, one line", version1_file_text(999, 1, 50), "Y", 0, 2, 0},
        {"declined", version1_file_text(5, 6, 50), "n", EXIT_VERSION1_DECLINED, 0, -1},
        {"declined by Escape", version1_file_text(5, 6, 50), "\x1b", EXIT_VERSION1_DECLINED, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one directory. Without this, checking.001 and checking.002 from the
        // three-file case would fail the declined cases after it.
        for (const char* name :
             {"checking.act", "checking.001", "checking.002", "act_prev.old", "act_prev.bad"})
            unlink(name);
        write_file("checking.act", c.bytes);
        // Declining ends the process, so each case gets a child. The register is checked inside
        // it; the parent judges by exit status and files.
        ChildEnd end = run_load_child([&] {
            headless_reset();
            headless_type(c.answer);
            fresh_register(true);
            open_account_file("checking.act");
            require(std::strcmp(reg.version, "2.00") == 0, "version 2 after the conversion");
            require(reg.entry_count == c.active_count, "entries placed in the active file");
        });
        EXPECT_EQ(end.status, c.status) << end.err;
        EXPECT_EQ(path_exists("checking.001"), c.files >= 1);
        EXPECT_EQ(path_exists("checking.002"), c.files >= 2);
        EXPECT_FALSE(path_exists("checking.003"));
        // The original bytes must survive either way: as the backup after a conversion, or
        // untouched under their own name after a refusal.
        if (c.status == 0) {
            EXPECT_EQ(read_file("act_prev.old"), c.bytes);
        } else {
            EXPECT_EQ(read_file("checking.act"), c.bytes);
        }
        EXPECT_FALSE(path_exists("act_prev.bad"));
    }
}
