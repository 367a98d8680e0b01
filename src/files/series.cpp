#include "files/series.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "console/console.h"
#include "files/account_file.h"
#include "files/file_names.h"
#include "files/save.h"
#include "register/register.h"

namespace {

constexpr int LAST_SLOT = FILE_CAPACITY - 1;
// Extensions hold three digits: checking.999 is the last file a series can close.
constexpr int LAST_FILE_NUMBER = 999;

// The last check number written at or before `row`, or 0 when no slot has one.
uint16_t last_check_number(int row) {
    for (int i = row; i >= 0; --i) {
        if (reg.slots[i].number != 0) return reg.slots[i].number;
    }
    return 0;
}

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// A word of line 1 as the loader reads it: white space, then at most `width` others.
bool take_word(const std::string& text, size_t& pos, size_t width, std::string& word) {
    while (pos < text.size() && is_space(text[pos])) ++pos;
    if (pos >= text.size()) return false;
    size_t start = pos;
    while (pos < text.size() && pos - start < width && !is_space(text[pos])) ++pos;
    word = text.substr(start, pos - start);
    return true;
}

// The closed file's text with its next_file pointing at `next`: line 1 is written
// anew, every byte after it is kept. False when line 1 cannot be read as the loader
// would read it.
bool relink_text(const std::string& text, const char* next, std::string& out) {
    size_t pos = 0;
    std::string version, prev, old_next;
    if (!take_word(text, pos, 4, version) || !take_word(text, pos, 12, prev) ||
        !take_word(text, pos, 12, old_next))
        return false;
    size_t line_end = text.find('\n', pos);
    if (line_end == std::string::npos) return false;
    for (size_t i = pos; i < line_end; ++i) {
        if (!is_space(text[i])) return false;  // more on line 1 than the loader would take
    }
    char line[64];
    std::snprintf(line, sizeof line, "%4s  %12s  %12s \r\n", version.c_str(), prev.c_str(), next);
    out = line + text.substr(line_end + 1);
    return true;
}

}  // namespace

void closed_file_name(char out[13], unsigned long number) {
    char name[32];
    std::snprintf(name, sizeof name, "%s%3.3lu", SERIES_NAME_PREFIX, number);
    std::snprintf(out, 13, "%.12s", name);
}

bool last_closed_file_here(char name[13]) {
    DIR* dir = opendir(".");
    if (!dir) return false;
    name[0] = '\0';
    while (const dirent* e = readdir(dir)) {
        if (std::strcmp(e->d_name, ACTIVE_FILE_NAME) == 0 || !is_series_name(e->d_name)) continue;
        // Same length and prefix: the names order as their numbers.
        if (std::strcmp(e->d_name, name) > 0) std::snprintf(name, 13, "%.12s", e->d_name);
    }
    closedir(dir);
    return name[0] != '\0';
}

int next_file_number() {
    const char* dot = std::strchr(reg.prev_file, '.');
    int n = 0;
    if (dot) {
        for (const char* p = dot + 1; *p >= '0' && *p <= '9' && n <= LAST_FILE_NUMBER; ++p) {
            n = n * 10 + (*p - '0');
        }
    }
    return n + 1;
}

// A file already under the next number (a hand-edited link, a stray copy)
// would be rotated into the backups and lost from the series.
int closing_refusal(char taken_name[13]) {
    int n = next_file_number();
    if (n > LAST_FILE_NUMBER) return CLOSE_SERIES_FULL;
    char name[13];
    closed_file_name(name, static_cast<unsigned long>(n));
    struct stat st;
    if (lstat(name, &st) != 0) return CLOSE_ALLOWED;
    if (taken_name) std::snprintf(taken_name, 13, "%s", name);
    return CLOSE_NAME_TAKEN;
}

int step_to_next_slot(int& index) {
    if (index < LAST_SLOT) {
        ++index;
        return STEP_MOVED;
    }
    if (index > LAST_SLOT) exit_with_status(EXIT_TOO_MANY_RECORDS);
    return is_active_file == 1 ? STEP_FILE_FULL : STEP_STAYED;
}

// The amount just completed on slot 499 is dropped and the pending check
// number comes back.
void drop_last_slot_amount() {
    Entry& last = reg.slots[LAST_SLOT];
    const Entry& before = reg.slots[LAST_SLOT - 1];
    last.amount = make_money('+', 0, 0);
    last.balance = before.balance;
    last.total = before.total;
    if (last.number == 0) last.number = reg.slots[LAST_SLOT + 1].number;
    last.mark = ' ';
    std::snprintf(last.comment, sizeof last.comment, "%s", " ");
}

int close_full_file(int current_index) {
    series_refusal.status = 0;
    // 0 when no row carries a check number: the carry-over row then has none
    // either, and the new-entry row keeps the number it offered.
    uint16_t carried_number = last_check_number(LAST_SLOT);
    char closed_name[13];
    closed_file_name(closed_name, static_cast<unsigned long>(next_file_number()));

    // The closed file before this one must name the new one as its next file, or the
    // walk through the series and Next file would skip it. A link to a file that is
    // no file of the series is not followed, so no other file is rewritten.
    char earlier_name[13] = "";
    std::string earlier_text;
    if (std::strcmp(reg.prev_file, ACTIVE_FILE_NAME) != 0 && !is_series_name(reg.prev_file)) {
        refuse_series_save(EXIT_NEXT_FILE_MISSING, exit_message(EXIT_NEXT_FILE_MISSING),
                           "not a file of this account", reg.prev_file);
        return SAVE_FAILED;
    }
    if (std::strcmp(reg.prev_file, ACTIVE_FILE_NAME) != 0 && file_exists(reg.prev_file)) {
        std::snprintf(earlier_name, sizeof earlier_name, "%s", reg.prev_file);
        std::string text;
        int read_status = read_account_bytes(earlier_name, text, false);
        if (read_status == EXIT_CANNOT_OPEN_ACCOUNT) {
            // A disk that cannot be read fails the continuation like a save.
            write_problem.file = earlier_name;
            write_problem.error = errno;
            return SAVE_FAILED;
        }
        if (read_status != 0 || !relink_text(text, closed_name, earlier_text)) {
            refuse_series_save(EXIT_NEXT_FILE_MISSING, exit_message(EXIT_NEXT_FILE_MISSING),
                               "the file is damaged", earlier_name);
            return SAVE_FAILED;
        }
    }

    // The three files are one change: the closed file, the earlier file's link
    // to it and the new active file reach the disk together or not at all.
    const Register before = reg;
    const uint8_t was_active = is_active_file;
    Transaction t;
    transaction_begin(t);
    auto failed = [&] {
        transaction_abandon(t);
        reg = before;
        is_active_file = was_active;
        return SAVE_FAILED;
    };

    Entry* s = reg.slots;
    if (s[LAST_SLOT].mark == ' ') {
        s[LAST_SLOT].balance = s[LAST_SLOT - 1].balance;
    } else {
        accumulate_row(BALANCE_COLUMN, LAST_SLOT);
    }
    is_active_file = 0;
    reg.entry_count = static_cast<uint16_t>(current_index + 1);
    if (transaction_add_register(t, closed_name) != WRITE_OK) return failed();
    if (earlier_name[0] != '\0' && transaction_add(t, earlier_name, earlier_text.data(),
                                                   earlier_text.size(), false) != WRITE_OK)
        return failed();

    std::snprintf(reg.prev_file, sizeof reg.prev_file, "%s", closed_name);

    s[0].total = s[LAST_SLOT].total;
    s[0].balance = s[LAST_SLOT].balance;
    s[0].number = carried_number;
    s[0].mark = ' ';
    s[0].amount = make_money('+', 0, 0);
    std::snprintf(s[0].comment, sizeof s[0].comment, "%s", "Carry-over.");

    s[1].amount = s[0].amount;
    s[1].total = s[0].total;
    s[1].balance = s[0].balance;
    s[1].mark = s[0].mark;
    // The check after 9999 is 0, as for every new-entry row.
    s[1].number = static_cast<uint16_t>(s[0].number + 1 == 10000 ? 0 : s[0].number + 1);
    // Without checks, the number the new-entry row offered (slot 500 holds
    // it once slot 499 is completed), or 1 when none was ever offered.
    if (carried_number == 0) {
        uint16_t offered = reg.slots[LAST_SLOT + 1].number;
        s[1].number = offered != 0 ? offered : 1;
    }
    std::snprintf(s[1].comment, sizeof s[1].comment, "%s", " ");

    reg.entry_count = 1;
    is_active_file = 1;
    if (transaction_add_register(t, ACTIVE_FILE_NAME) != WRITE_OK) return failed();
    int result = transaction_commit(t, OLD_FILE_NAME, BAD_FILE_NAME);
    if (result == WRITE_FAILED) return failed();
    return result;
}

bool relink_account_text(const std::string& text, const char* next, std::string& out) {
    return relink_text(text, next, out);
}
