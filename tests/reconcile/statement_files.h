// Bank statements made by the tests, in the formats banks hand out.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct BankItem {
    const char* date;    // YYYY-MM-DD
    const char* amount;  // "-25.05"
    uint32_t check;
    const char* name;
    const char* balance;  // the running balance after it, for CSV
};

std::string ofx1_statement(const std::vector<BankItem>& items, const char* ending);
std::string ofx2_statement(const std::vector<BankItem>& items, const char* ending);
// Comma, MM/DD/YYYY, one signed Amount column as US banks write it.
std::string csv_comma_statement(const std::vector<BankItem>& items);
// Semicolon, YYYY-MM-DD, Debit and Credit with decimal commas, newest first.
std::string csv_semicolon_statement(const std::vector<BankItem>& items);
