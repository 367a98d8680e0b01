// A small active file used by the print tests: an opening row, a marked
// check, a deposit, a check that takes the total below zero, and the
// new-entry row. Its whole print job is tests/fixtures/print_small_job.txt.
#pragma once
#include <algorithm>
#include <cstring>

#include "console/clock.h"
#include "register/register.h"

inline void set_row(int i, uint16_t number, char mark, Money amount, Money total, Money balance,
                    const char* comment) {
    Entry& e = reg.slots[i];
    e.number = number;
    e.mark = mark;
    e.amount = amount;
    e.total = total;
    e.balance = balance;
    std::memset(e.comment, 0, sizeof e.comment);
    std::memcpy(e.comment, comment, std::min(std::strlen(comment), sizeof e.comment - 1));
}

inline void load_small_register() {
    clear_register();
    is_active_file = 1;
    std::strcpy(reg.last_date, "06/14/90");
    std::strcpy(reg.last_time, "09:15:00");
    reg.entry_count = 4;
    set_row(0, 0, ' ', make_money('+', 500, 0), make_money('+', 500, 0), make_money('+', 500, 0),
            "Opening balance");
    set_row(1, 101, 'X', make_money('-', 25, 5), make_money('+', 474, 95), make_money('+', 474, 95),
            "Rent");
    set_row(2, 0, ' ', make_money('+', 1000, 0), make_money('+', 1474, 95),
            make_money('+', 474, 95), "Paycheck deposit, June");
    set_row(3, 102, 'X', make_money('-', 2000, 0), make_money('-', 525, 5),
            make_money('-', 1525, 5), "Car");
    set_row(4, 103, ' ', make_money('+', 0, 0), make_money('-', 525, 5), make_money('-', 1525, 5),
            "");
    clock_fix("06/15/90", "14:30:00");
}
