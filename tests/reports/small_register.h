// A small active file used by the print tests: an opening row, a marked
// check, a deposit, a check that takes the total below zero, and the
// new-entry row. Its whole print job is tests/fixtures/print_small_job.txt.
#pragma once

#include "console/clock.h"
#include "register/register.h"
#include "support/register_builder.h"

inline void load_small_register() {
    TestRegister wanted;
    wanted.last_date = "06/14/90";
    wanted.last_time = "09:15:00";
    wanted.rows = {{0, ' ', make_money('+', 500, 0), "Opening balance"},
                   {101, 'X', make_money('-', 25, 5), "Rent"},
                   {0, ' ', make_money('+', 1000, 0), "Paycheck deposit, June"},
                   {102, 'X', make_money('-', 2000, 0), "Car"},
                   {103, ' ', make_money('+', 0, 0)}};
    // The opening balance counts although the row is not marked.
    wanted.opening_balance = make_money('+', 500, 0);
    build_register(wanted);
    clock_fix("06/15/90", "14:30:00");
}
