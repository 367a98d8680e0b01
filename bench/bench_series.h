// The series the benchmarks save and read: 999 closed files of 500 rows and
// checking.act, each file built in reg as the program would hold it.
#pragma once
#include <cstdio>
#include <cstring>
#include <string>

#include "register/register.h"

inline constexpr int SERIES_CLOSED_FILES = 999;

inline std::string series_name(int j) {
    if (j > SERIES_CLOSED_FILES) return "checking.act";
    char name[24];
    std::snprintf(name, sizeof name, "checking.%3.3d", j);
    return name;
}

// File j of the series in reg: row 0 the carry-over, then checks, a deposit
// every tenth row, a third of the rows marked.
inline void fill_register(int file_index, bool active) {
    clear_register();
    reset_register_for_load();
    is_active_file = active ? 1 : 0;
    std::strcpy(reg.version, "2.00");
    std::snprintf(reg.prev_file, sizeof reg.prev_file, "%s",
                  file_index == 1 ? "checking.act" : series_name(file_index - 1).c_str());
    std::snprintf(reg.next_file, sizeof reg.next_file, "%s",
                  active ? "checking.act" : series_name(file_index + 1).c_str());
    std::strcpy(reg.last_date, "06/16/90");
    std::strcpy(reg.last_time, "09:05:07");
    reg.entry_count = active ? 499 : 500;
    Entry* s = reg.slots;
    s[0] = Entry{100, ' ', {'+', 0, 0}, {'+', 1000000, 0}, {'+', 1000000, 0}, "Carry-over."};
    for (int i = 1; i < 500; ++i) {
        bool deposit = i % 10 == 0;
        s[i].number = deposit ? 0 : static_cast<uint16_t>(100 + i);
        s[i].mark = i % 3 == 0 ? 'O' : ' ';
        s[i].amount = make_money(deposit ? '+' : '-', static_cast<uint32_t>(i % 97),
                                 static_cast<uint16_t>(i % 100));
        std::snprintf(s[i].comment, sizeof s[i].comment, "entry %d", i);
    }
    recompute_totals_after(0);
    recompute_balances_after(0);
}
