// The edges of the account through the whole program headless: totals near
// the largest figure, files without check numbers, saves the series refuses,
// conversions and starts that would lose a file, damaged headers and the
// file's row limits.
#include <gtest/gtest.h>

#include <string>

#include "support/scenario.h"
#include "support/test_support.h"

namespace {

ScenarioResult run(const std::map<std::string, std::string>& files, const std::string& keys) {
    Scenario s;
    s.files = files;
    s.keys = keys_from(keys);
    s.date = "06/16/90";
    s.time = "09:05:07";
    return run_scenario(s);
}

bool holds(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

const char* const TOTAL_NOTICE =
    "  No total can pass 4,294,967,295.99: the row stays as it was.  Press any key.";

// A figure of 2^31 dollars or more (a file may hold one) went negative on
// the next sum: a check of 1.00 on +2,157,483,639.99 gave -2,137,483,657.01.
TEST(Edges, RegressTotalPast2To31DollarsStaysExact) {
    const std::map<std::string, std::string> files = {
        {"checking.act",
         account_file_text({{' ', 0, '+', 2157483639ul, 99}, {' ', 101, '+', 0, 0}}, true)}};
    ScenarioResult r = run(files, "x1{ENTER}{ESC}qyy");
    ASSERT_TRUE(r.exited) << r.error_output;
    EXPECT_EQ(r.exit_status, 0) << r.ascii_screen();
    EXPECT_TRUE(holds(r.files.at("checking.act"), "\" \"101  \"-\"1.0  \"+\"2157483638.99  "))
        << r.files.at("checking.act");
}

// An entry, a mark or a deletion that would carry a total or balance past
// the largest figure a Money holds is refused with a notice; the row stays
// as it was and editing goes on.
TEST(Edges, RegressEntryPastTheLargestFigureIsRefusedAndTheRowKept) {
    // Opening 4,294,967,290.00 marked, a check of 20.00, a deposit of 10.00,
    // the new-entry row.
    const std::map<std::string, std::string> files = {
        {"checking.act", account_file_text({{'O', 0, '+', 4294967290ul, 0},
                                            {' ', 101, '-', 20, 0},
                                            {' ', 0, '+', 10, 0},
                                            {' ', 102, '+', 0, 0}},
                                           true)}};
    struct Case {
        const char* what;
        const char* keys;  // up to the notice
    } const cases[] = {
        {"a deposit past it", "x30+"},
        {"a check made a deposit", "x{UP}{UP}20+y"},
        {"a marked deposit past it", "x{UP}{UP}{SPACE}6+y"},
        {"a deposit marked", "x{UP}{SPACE}{DOWN}"},
        {"a deleted check", "x{UP}{UP}{DEL}y"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScenarioResult told = run(files, c.keys);
        ASSERT_TRUE(told.exited) << told.error_output;
        EXPECT_EQ(told.exit_status, 97) << told.ascii_screen();
        EXPECT_EQ(told.ascii_row(25).substr(0, 78), TOTAL_NOTICE) << told.ascii_screen();

        // After a key the row is as it was; quitting with a save keeps every figure.
        ScenarioResult r = run(files, std::string(c.keys) + "k{ESC}qyy");
        ASSERT_TRUE(r.exited) << r.error_output;
        EXPECT_EQ(r.exit_status, 0) << r.ascii_screen();
        const std::string& act = r.files.at("checking.act");
        EXPECT_TRUE(holds(act, "\"O\"0  \"+\"4294967290.0  \"+\"4294967290.0  \"+\"4294967290.0"))
            << act;
        EXPECT_TRUE(holds(act, "\" \"101  \"-\"20.0  \"+\"4294967270.0  \"+\"4294967290.0  "))
            << act;
        EXPECT_TRUE(holds(act, "\" \"0  \"+\"10.0  \"+\"4294967280.0  \"+\"4294967290.0  ")) << act;
        EXPECT_TRUE(holds(act, "\" \"102  \"+\"0.0  \"+\"4294967280.0  \"+\"4294967290.0  "))
            << act;
    }
    // Up to the largest figure itself is taken.
    ScenarioResult r = run(files, "x15.99+{ESC}qyy");
    ASSERT_TRUE(r.exited) << r.error_output;
    EXPECT_EQ(r.exit_status, 0) << r.ascii_screen();
    EXPECT_TRUE(holds(r.files.at("checking.act"), "\"+\"15.99  \"+\"4294967295.99  "))
        << r.files.at("checking.act");
}

}  // namespace
