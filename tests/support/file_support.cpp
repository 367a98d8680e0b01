/*
 * Sets the active flag from the file name before loading, and marks the test failed, without
 * stopping it, when the loader reports version 1.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "files/account_file.h"
#include "register/register.h"
#include "support/test_support.h"

void load_as(const char* name) {
    fresh_register(std::strcmp(name, "checking.act") == 0);
    if (load_account_file(name) == LOAD_VERSION1) ADD_FAILURE() << name << " is a version-1 file";
}
