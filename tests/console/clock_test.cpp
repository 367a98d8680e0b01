/*
 * Checks that clock_now repeats the date and time set with clock_fix until a second call releases
 * them, and that it otherwise gives the local system time.
 */
#include "console/clock.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>

namespace {

TEST(ClockTest, AFixedClockIsReturnedUntilReleased) {
    // Eight characters and the closing zero byte.
    char date[9], time[9];
    clock_fix("06/15/90", "14:30:00");
    clock_now(date, time);
    EXPECT_STREQ(date, "06/15/90");
    EXPECT_STREQ(time, "14:30:00");
    clock_fix("", "");
    clock_now(date, time);
    EXPECT_STRNE(date, "06/15/90");
}

TEST(ClockTest, TheSystemClockGivesMonthDayYearAndTwentyFourHourTime) {
    clock_fix("", "");
    char date[9], time[9];
    std::time_t before = std::time(nullptr);
    clock_now(date, time);
    std::tm local{};
    localtime_r(&before, &local);
    ASSERT_EQ(std::strlen(date), 8u);
    ASSERT_EQ(std::strlen(time), 8u);
    EXPECT_EQ(date[2], '/');
    EXPECT_EQ(date[5], '/');
    EXPECT_EQ(time[2], ':');
    EXPECT_EQ(time[5], ':');
    // tm_mon counts from 0, so January has to read 01.
    EXPECT_EQ((date[0] - '0') * 10 + (date[1] - '0'), local.tm_mon + 1);
    EXPECT_EQ((date[3] - '0') * 10 + (date[4] - '0'), local.tm_mday);
    // tm_year counts from 1900: 2005 is stored as 105 and shown as 05.
    EXPECT_EQ((date[6] - '0') * 10 + (date[7] - '0'), local.tm_year % 100);
    EXPECT_EQ((time[0] - '0') * 10 + (time[1] - '0'), local.tm_hour);
}

}  // namespace
