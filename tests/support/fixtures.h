// Test fixtures shared by the tests of files/ and of app/.
#pragma once
#include <gtest/gtest.h>

#include "console/clock.h"
#include "console/console.h"
#include "console/headless.h"
#include "register/register.h"
#include "support/test_support.h"

// A cleared Register ready to load the active file, in a fresh temporary
// directory.
class RegisterLoadTest : public ::testing::Test {
  protected:
    void SetUp() override { fresh_register(true); }
    void TearDown() override { is_active_file = 1; }
    TempDir dir;
};

// The headless console with the clock at 06/16/90 09:05:07, in a fresh
// temporary directory.
class HeadlessFilesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        console_start_headless();
        headless_reset();
        clock_fix("06/16/90", "09:05:07");
    }
    void TearDown() override { clock_fix("", ""); }
    TempDir dir;
};
