// A save that the disk refuses keeps the session: the message names the file
// and the reason, every file stays as it was, what was typed stays on the
// screen, and editing goes on. Quitting without a save after it ends with 16.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <string>
#include <vector>

#include "support/scenario.h"
#include "support/test_support.h"

namespace {

// An account of `rows` checks of 1.00 from check 101, and its new-entry row.
std::string account(unsigned rows) {
    std::vector<FileRow> list{{' ', 0, '+', 900, 0, "Opening"}};
    for (unsigned i = 1; i <= rows; ++i) list.push_back({' ', 100 + i, '-', 1, 0, "rent"});
    list.push_back({' ', 101 + rows, '+', 0, 0});
    return account_file_text(list, true);
}

// Runs the program with a file size limit just above the account file, so
// the account and the screen dump can be written but a save that makes the
// file longer cannot: a disk that is full.
ScenarioResult run_on_full_disk(const std::string& file, const std::string& script) {
    Scenario s;
    s.files["checking.act"] = file;
    s.keys = keys_from("x" + script);
    rlimit before{};
    getrlimit(RLIMIT_FSIZE, &before);
    rlimit small{file.size() + 40, before.rlim_max};
    setrlimit(RLIMIT_FSIZE, &small);
    ScenarioResult r = run_scenario(s);
    setrlimit(RLIMIT_FSIZE, &before);
    return r;
}

// The screen dump needs about 6 KB under the same limit.
const std::string ACCOUNT = account(120);

TEST(FailedSave, TellsTheFileAndTheReasonAndKeepsWhatWasTyped) {
    ASSERT_GT(ACCOUNT.size(), 6200u);
    // Two checks typed, then Save; the keys run out while the message shows.
    ScenarioResult r = run_on_full_disk(ACCOUNT, "12.34{ENTER}56.78{ENTER}{ESC}33y");
    ASSERT_TRUE(r.exited) << r.error_output;
    EXPECT_EQ(r.exit_status, 97);
    EXPECT_NE(r.ascii_row(25).find("Not saved: checking.act: the disk is full."), std::string::npos)
        << r.ascii_row(25);
    EXPECT_NE(r.ascii_screen().find("12.34-"), std::string::npos) << r.ascii_screen();
    EXPECT_NE(r.ascii_screen().find("56.78-"), std::string::npos);
    EXPECT_EQ(r.files, (std::map<std::string, std::string>{{"checking.act", ACCOUNT}}));
}

TEST(FailedSave, EditingGoesOnAndAQuitWithoutSavingEndsWith16) {
    // The failed save, a key for the message, one more check, then Quit,
    // whose save fails too and returns to editing, then Quit without saving.
    ScenarioResult r =
        run_on_full_disk(ACCOUNT, "12.34{ENTER}{ESC}33yx9.99{ENTER}{ESC}4yyx{ESC}4yn");
    ASSERT_TRUE(r.exited) << r.error_output;
    EXPECT_EQ(r.exit_status, 16);
    // The quit's own end (a cleared screen), not a fatal message.
    EXPECT_EQ(r.ascii_screen().find_first_not_of(" \n"), std::string::npos) << r.ascii_screen();
    EXPECT_EQ(r.files, (std::map<std::string, std::string>{{"checking.act", ACCOUNT}}));
}

TEST(FailedSave, AFailedSaveAtQuitReturnsToEditing) {
    ScenarioResult r = run_on_full_disk(ACCOUNT, "12.34{ENTER}{ESC}4yyx");
    ASSERT_TRUE(r.exited) << r.error_output;
    EXPECT_EQ(r.exit_status, 97) << "the run ended at the failed save";
    EXPECT_NE(r.ascii_screen().find("12.34-"), std::string::npos);
    EXPECT_EQ(r.files, (std::map<std::string, std::string>{{"checking.act", ACCOUNT}}));
}

// The save asked for when moving to another file: refused, the move does not
// happen and the open file stays, with what was typed.
TEST(FailedSave, AFailedSaveBeforeAFileChangeStaysInTheFile) {
    ScenarioResult r = run_on_full_disk(ACCOUNT, "12.34{ENTER}{ESC}31yyx5.55{ENTER}");
    ASSERT_TRUE(r.exited) << r.error_output;
    EXPECT_EQ(r.exit_status, 97);
    EXPECT_NE(r.ascii_screen().find("12.34-"), std::string::npos) << r.ascii_screen();
    EXPECT_NE(r.ascii_screen().find("5.55-"), std::string::npos) << "editing did not go on";
    EXPECT_EQ(r.files, (std::map<std::string, std::string>{{"checking.act", ACCOUNT}}));
}

// A save that works clears the failure: quitting without saving is a normal end.
TEST(FailedSave, AQuitAfterSavingIsANormalEnd) {
    Scenario s;
    s.files["checking.act"] = ACCOUNT;
    s.keys = keys_from("x12.34{ENTER}{ESC}33y{ESC}4yn");
    ScenarioResult r = run_scenario(s);
    ASSERT_TRUE(r.exited) << r.error_output;
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_NE(r.files["checking.act"], ACCOUNT);
}

}  // namespace
