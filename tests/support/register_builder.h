// Registers set up by tests: a header, the rows as a person entered them,
// and the totals and balances from the register's own recomputation.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "register/register.h"

// One slot as it was typed: number, mark, amount and comment.
struct TestRow {
    uint16_t number;
    char mark;  // ' ', 'X' or 'O'
    Money amount;
    std::string comment = "";
};

// What build_register sets up; a header field left null stays empty.
struct TestRegister {
    // Slots 0 on; the last row of an active file is its new-entry row.
    std::vector<TestRow> rows;
    bool active = true;
    // The rows the file holds; by default counted as a loaded file counts
    // them: every row of a closed file, all but the new-entry row of an
    // active one.
    std::optional<int> entry_count;
    const char* version = nullptr;
    const char* prev_file = nullptr;
    const char* next_file = nullptr;
    const char* last_date = nullptr;
    const char* last_time = nullptr;
    // Slot 0's running figures; by default its amount, and its amount when
    // marked (nothing otherwise).
    std::optional<Money> opening_total;
    std::optional<Money> opening_balance;
};

// A file alone in its series ("checking.act" before and after it) in the
// current layout, saved at date and time (left empty when null).
TestRegister lone_file(const char* date = nullptr, const char* time = nullptr);

// Slot 0's figures as build_register sets them by default (its amount, and
// its amount when marked) and every later one recomputed from them.
void recompute_from_opening();

// Clears the register as before a load and sets it up as wanted says; the
// figures after slot 0 come from recompute_totals_after and
// recompute_balances_after.
void build_register(const TestRegister& wanted);
