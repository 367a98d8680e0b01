#include "files/convert_v1.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "console/console.h"
#include "files/account_file.h"
#include "files/file_names.h"
#include "files/save.h"
#include "files/series.h"
#include "register/register.h"

namespace {

const char* const MSG_UNFINISHED =
    "\n\nFile %s could not be put in place; the conversion will be finished at the next "
    "start.  Please check disk.";

// A conversion runs before anything is typed: a failure ends the run, with
// every file as it was (the version-1 file still "checking.act").
void end_on_conversion_failure(Transaction& t, int result) {
    if (result == WRITE_FAILED) transaction_abandon(t);
    end_on_save_failure(result, MSG_UNFINISHED);
}
const char* const MSG_TOO_LARGE = "\n\nAccount file %s has too many entries to convert.";
const char* const MSG_NAME_TAKEN =
    "\n\n%s already exists; the account cannot be converted over it.  Please move it away "
    "and start over.";

// The slot as it stands before a load, so that a line the file cuts short
// cannot leave fields of an entry from an earlier file of the series.
void blank_slot(Entry& e, char amount_sign) {
    e.number = 0;
    e.mark = ' ';
    e.amount = make_money(amount_sign, 0, 0);
    e.total = make_money('+', 0, 0);
    e.balance = make_money('+', 0, 0);
    e.comment[0] = '\0';
}

void read_version1_line(TextScanner& in, Entry& slot, char amount_sign) {
    blank_slot(slot, amount_sign);
    scan_entry_line(in, slot, 20);
    // The comment keeps its first 19 characters, as the file will.
    slot.comment[19] = '\0';
}

// The version-1 file ends up only under the backup name; a directory there
// would leave the rotation nowhere to put it.
const char* blocked_backup_name() {
    for (const char* name : {VERSION1_OLD_NAME, VERSION1_BAD_NAME}) {
        struct stat st;
        if (lstat(name, &st) == 0 && S_ISDIR(st.st_mode)) return name;
    }
    return nullptr;
}

bool text_ended(const TextScanner& in) {
    return in.eof_met || in.pos >= in.text->size();
}

}  // namespace

unsigned long version1_file_count(unsigned long n) {
    if (n <= CONVERT_ENTRIES_PER_FILE) return 1;
    return (n + CONVERT_ENTRIES_PER_FILE - 1) / CONVERT_ENTRIES_PER_FILE;
}

void convert_version1_entries(const std::string& entries_text, const char* name, unsigned long n) {
    if (version1_file_count(n) > CONVERT_MAX_FILES)
        fatal_exit(EXIT_NOT_A_SERIES_FILE, MSG_TOO_LARGE, name);
    if (const char* blocked = blocked_backup_name()) exit_with_status(EXIT_CANNOT_SAVE, blocked);
    // A closed file the series would be written over is not the
    // conversion's to replace: its content would be kept nowhere.
    for (unsigned long j = 1; j < version1_file_count(n); ++j) {
        char closed[13];
        closed_file_name(closed, j);
        struct stat st;
        if (lstat(closed, &st) == 0) fatal_exit(EXIT_CANNOT_SAVE, MSG_NAME_TAKEN, closed);
    }

    std::snprintf(reg.version, sizeof reg.version, "%s", "2.00");
    std::snprintf(reg.prev_file, sizeof reg.prev_file, "%s", name);
    std::snprintf(reg.next_file, sizeof reg.next_file, "%s", name);
    uint16_t carried_number = 0;

    TextScanner in{&entries_text, 0, false};
    read_version1_line(in, reg.slots[0], '+');
    Transaction t;
    transaction_begin(t);

    for (unsigned long j = 0;; ++j) {
        unsigned long remaining = n - CONVERT_ENTRIES_PER_FILE * j;
        bool last = remaining <= CONVERT_ENTRIES_PER_FILE;
        unsigned long wanted = last ? remaining : CONVERT_ENTRIES_PER_FILE;

        unsigned long placed = 0;
        while (placed < wanted && !text_ended(in)) {
            Entry& slot = reg.slots[placed + 1];
            read_version1_line(in, slot, '-');
            ++placed;
            if (slot.number != 0) carried_number = slot.number;
        }

        if (j > 0) closed_file_name(reg.prev_file, j);
        char file_name[13];
        if (last) {
            is_active_file = 1;
            reg.entry_count = static_cast<uint16_t>(placed);
            std::snprintf(reg.next_file, sizeof reg.next_file, "%s", ACTIVE_FILE_NAME);
            std::snprintf(file_name, sizeof file_name, "%s", ACTIVE_FILE_NAME);
        } else {
            is_active_file = 0;
            reg.entry_count = static_cast<uint16_t>(placed + 1);
            if (remaining - CONVERT_ENTRIES_PER_FILE <= CONVERT_ENTRIES_PER_FILE) {
                std::snprintf(reg.next_file, sizeof reg.next_file, "%s", ACTIVE_FILE_NAME);
            } else {
                closed_file_name(reg.next_file, j + 2);
            }
            closed_file_name(file_name, j + 1);
        }
        // Every file is written under a temporary name first; the whole
        // series takes the place of the version-1 file in one commit.
        if (transaction_add_register(t, file_name) != WRITE_OK)
            end_on_conversion_failure(t, WRITE_FAILED);
        if (last) break;

        const Entry& from = reg.slots[placed];
        Entry& carry = reg.slots[0];
        carry.mark = ' ';
        carry.number = carried_number;
        carry.amount = make_money('+', 0, 0);
        carry.total = from.total;
        carry.balance = from.balance;
        std::snprintf(carry.comment, sizeof carry.comment, "%s", "Carry-over.");
    }
    end_on_conversion_failure(t, transaction_commit(t, VERSION1_OLD_NAME, VERSION1_BAD_NAME));
}

void convert_version1_file(const std::string& entries_text, const char* name) {
    convert_version1_entries(entries_text, name, reg.entry_count);
}
