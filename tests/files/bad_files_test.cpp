// Damaged and hostile account files: each ends with its message and status or
// loads as leniently as the reader is meant to; none crashes or hangs, and
// the links read from a file never lead a save out of the account.
#include "support/bad_files.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "console/clock.h"
#include "console/console.h"
#include "console/headless.h"
#include "files/account_file.h"
#include "files/save.h"
#include "register/register.h"
#include "support/child_run.h"
#include "support/fixtures.h"
#include "support/saves.h"
#include "support/test_support.h"

namespace {

using BadFiles = HeadlessFilesTest;

TEST_F(BadFiles, EachLoadsLenientlyOrIsRefusedWithItsMessage) {
    int tried = 0;
    for (const BadFile& bad : bad_files()) {
        SCOPED_TRACE(bad.what);
        write_file("checking.act", bad.bytes);
        ChildEnd end = run_load_child([&] {
            fresh_register(true);
            load_account_file("checking.act");
            require(last_row() <= ENTRY_SLOTS - 1, "inside the slots");
            for (int i = 0; i <= last_row(); ++i)
                require(strnlen(reg.slots[i].comment, sizeof reg.slots[i].comment) <= 19,
                        "comment fits");
            if (bad.check) bad.check();
        });
        EXPECT_EQ(end.status, bad.status) << end.err;
        if (bad.message) {
            EXPECT_NE(end.err.find(bad.message), std::string::npos) << end.err;
        }
        EXPECT_EQ(read_file("checking.act"), bad.bytes) << "loading changed the file";
        ++tried;
    }
    std::printf("[ bad files ] %d tried\n", tried);
}

// A file that loads leniently keeps its layout through a save: what the
// next load reads is what this one read.
TEST_F(BadFiles, WhatLoadsSurvivesASave) {
    for (const BadFile& bad : bad_files()) {
        if (bad.status != 0 || !bad.header_survives_save) continue;
        SCOPED_TRACE(bad.what);
        write_file("checking.act", bad.bytes);
        ChildEnd end = run_load_child([&] {
            fresh_register(true);
            load_account_file("checking.act");
            save_account_file("checking.act", "checking.old", "checking.bad");
            const std::string once = format_account_text();
            fresh_register(true);
            load_account_file("checking.act");
            require(format_account_text() == once, "the saved file reads back the same");
        });
        EXPECT_EQ(end.status, 0) << end.err;
        EXPECT_EQ(read_file("checking.old"), bad.bytes);
    }
}

std::string closed_file(const char* prev, const char* next, unsigned first) {
    return "2.00  " + std::string(12 - std::strlen(prev), ' ') + prev + "  " +
           std::string(12 - std::strlen(next), ' ') + next + " \r\n   2   06/15/90   14:30:00\r\n" +
           entry_text(' ', first, "\"+\"0.0", "\"+\"100.0", "\"+\"100.0", "Carry-over.        ") +
           entry_text(' ', first + 1, "\"-\"1.0", "\"+\"99.0", "\"+\"100.0", std::string(19, ' '));
}

// The walk through later files meets a broken chain: it stops with its
// message instead of running on or writing a file that is not part of it.
TEST_F(BadFiles, BrokenChainsOfNextFiles) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> files;
        const char* message;
        int status;
    };
    const std::string active =
        "2.00  checking.002  checking.act \r\n   0   06/15/90   14:30:00\r\n" +
        entry_text(' ', 102, "\"+\"0.0", "\"+\"99.0", "\"+\"100.0", "Carry-over.        ");
    const Case cases[] = {
        {"next file missing",
         {{"checking.001", closed_file("checking.act", "checking.002", 100)}},
         "Could not open file checking.002 for updating.  Please check disk.",
         EXIT_NEXT_FILE_MISSING},
        {"next file is itself",
         {{"checking.001", closed_file("checking.act", "checking.001", 100)}},
         "Could not open file checking.001 for updating.  Please check disk.",
         EXIT_NEXT_FILE_MISSING},
        {"two files naming each other",
         {{"checking.001", closed_file("checking.act", "checking.002", 100)},
          {"checking.002", closed_file("checking.001", "checking.001", 101)}},
         "Could not open file checking.001 for updating.  Please check disk.",
         EXIT_NEXT_FILE_MISSING},
        {"next file empty",
         {{"checking.001", closed_file("checking.act", "checking.002", 100)}, {"checking.002", ""}},
         "Spurious file checking.002 exists, please delete and start over.",
         EXIT_BAD_FIRST_HEADER_LINE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* name : {"checking.001", "checking.002", "checking.old", "checking.bad"})
            unlink(name);
        for (const auto& [name, bytes] : c.files) write_file(name, bytes);
        write_file("checking.act", active);
        ChildEnd end = run_load_child([] {
            fresh_register(false);
            load_account_file("checking.001");
            save_and_update_series("checking.001", "checking.old", "checking.bad");
        });
        EXPECT_EQ(end.status, c.status) << end.err;
        EXPECT_NE(end.err.find(c.message), std::string::npos) << end.err;
        EXPECT_EQ(read_file("checking.act"), active) << "the active file was reached";
    }
}

// Regression, a fault found here and since fixed: the links are taken from the file as they stand,
// so a damaged or planted next_file makes the walk load and then overwrite any file it names,
// outside the account's directory too ("../victim" here; "/etc/passwd" fits
// the 12 characters as well). Every name of a series is "checking.act" or
// "checking." and three digits in the current directory.
TEST_F(BadFiles, RegressNextFileOutsideTheAccountIsNotWritten) {
    const std::string victim =
        crlf("2.00  a  b \n   0   x   y\nkeep me: not an account of this directory\n");
    write_file("victim", victim);
    ASSERT_EQ(mkdir("account", 0700), 0);
    ASSERT_EQ(chdir("account"), 0);
    write_file("checking.001", fixture("regress_next_file_outside.001"));
    ChildEnd end = run_load_child([] {
        fresh_register(false);
        load_account_file("checking.001");
        save_and_update_series("checking.001", "checking.old", "checking.bad");
    });
    EXPECT_NE(end.status, 0) << end.err;
    EXPECT_EQ(read_file("../victim"), victim) << "a file outside the account was rewritten";
    ASSERT_EQ(chdir(".."), 0);
}

// Regression, a fault found here and since fixed: a version-1 file met under another name than
// "checking.act" (here the closed file after the one being saved) is converted all the same. The
// conversion writes its series as "checking.act", so the account's active
// file is replaced; the reload then meets the same version-1 file again, and
// a second yes rotates the real active file out of the last backup.
TEST_F(BadFiles, RegressVersion1FileUnderAnotherNameKeepsTheActiveFile) {
    const std::string active =
        "2.00  checking.002  checking.act \r\n   1   06/15/90   14:30:00\r\n" +
        entry_text(' ', 101, "\"+\"0.0", "\"+\"4.0", "\"+\"5.0", "Carry-over.        ") +
        entry_text(' ', 102, "\"-\"7.0", "\"-\"3.0", "\"+\"5.0", "active data        ");
    write_file("checking.001", closed_file("checking.act", "checking.002", 100));
    write_file("checking.002", fixture("regress_version1_as_later_file.002"));
    write_file("checking.act", active);
    ChildEnd end = run_load_child([] {
        headless_reset();
        headless_type("YYYY");
        fresh_register(false);
        load_account_file("checking.001");
        save_and_update_series("checking.001", "checking.old", "checking.bad");
    });
    EXPECT_LT(end.status, 1000) << "ended by a signal";
    EXPECT_EQ(read_file("checking.act"), active) << "the active file was replaced";
}

// Regression, a fault found here and since fixed: a "checking.act" that is not a regular file is
// read until it ends: a pipe never ends (the reader holds its write side open itself), and a link
// to an endless device fills the memory. Either hangs the start; such a file
// is refused like one that cannot be opened.
TEST_F(BadFiles, RegressAccountThatIsNotARegularFileIsRefused) {
    struct Case {
        const char* what;
        std::function<bool()> make;
        bool endless;  // read under a limit on the address space
    };
    const Case cases[] = {
        {"a named pipe", [] { return mkfifo("checking.act", 0600) == 0; }, false},
        {"a link to an endless device", [] { return symlink("/dev/zero", "checking.act") == 0; },
         true},
        {"a directory", [] { return mkdir("checking.act", 0700) == 0; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
#if defined(__SANITIZE_ADDRESS__)
        // The address sanitizer cannot run under a limit on the address space.
        if (c.endless) continue;
#endif
        std::filesystem::remove_all("checking.act");
        ASSERT_TRUE(c.make());
        ChildEnd end = run_load_child([&c] {
            if (c.endless) {
                rlimit memory{1ul << 30,
                              1ul << 30};  // an endless read ends here, not in the machine's memory
                setrlimit(RLIMIT_AS, &memory);
            }
            fresh_register(true);
            load_account_file("checking.act");
        });
        EXPECT_EQ(end.status, EXIT_CANNOT_OPEN_ACCOUNT) << end.err;
        EXPECT_NE(end.err.find("Could not open file checking.act for account.  Please check file."),
                  std::string::npos)
            << end.err;
    }
    std::filesystem::remove_all("checking.act");
}

// Regression, a fault found here and since fixed: a header word that starts
// with a NUL byte loads (the reader takes any byte that is not white space),
// but was written back as blanks, which the next load skips: the words after
// it shifted, so the saved file read its count from the wrong place (6 rows
// here instead of 2, or a file refused as spurious when no digits follow).
// Found by the key-stream fuzzer.
TEST_F(BadFiles, RegressSavedFileWithANulHeaderWordLoadsAgain) {
    // Now such a word is no name of the series: the header is damaged, and
    // the file is refused as it is loaded, so it is never saved shifted.
    const std::string bytes = fixture("regress_nul_in_header_word.act");
    write_file("checking.act", bytes);
    ChildEnd end = run_load_child([] {
        fresh_register(true);
        load_account_file("checking.act");
    });
    EXPECT_EQ(end.status, EXIT_BAD_FIRST_HEADER_LINE) << end.err;
    EXPECT_NE(end.err.find(SPURIOUS_ACCOUNT), std::string::npos) << end.err;
    EXPECT_EQ(read_file("checking.act"), bytes);
}

}  // namespace
