// Any bytes as an account file: the parser returns one of its statuses, never
// stores past the slots, and what it read survives a save and a reload:
// writing the register and reading it back gives the same register, and
// writing that again gives the same bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "files/account_file.h"
#include "register/register.h"

namespace {

void fail(const char* why) {
    std::fprintf(stderr, "account text property broken: %s\n", why);
    std::abort();
}

bool same_word(const char* a, const char* b, size_t width) {
    return std::strncmp(a, b, width) == 0;
}

// A comment as it will be written: the text up to its NUL, padded to 19.
std::string written_comment(const char* c) {
    std::string s(c, strnlen(c, 19));
    s.resize(19, ' ');
    return s;
}

bool same_money(const Money& a, const Money& b) {
    return a.sign == b.sign && a.dollars == b.dollars && a.cents == b.cents;
}

bool same_slot(const Entry& a, const Entry& b) {
    return a.number == b.number && a.mark == b.mark && same_money(a.amount, b.amount) &&
           same_money(a.total, b.total) && same_money(a.balance, b.balance) &&
           written_comment(a.comment) == written_comment(b.comment);
}

void fresh_register() {
    clear_register();
    reset_register_for_load();
}

Register first_read;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (uint8_t active : {uint8_t{1}, uint8_t{0}}) {
        is_active_file = active;
        fresh_register();
        size_t rest = 0;
        int status = parse_account_text(text, &rest);
        if (status != 0 && status != EXIT_BAD_FIRST_HEADER_LINE &&
            status != EXIT_BAD_SECOND_HEADER_LINE && status != EXIT_NOT_A_SERIES_FILE &&
            status != PARSE_VERSION1_TEXT)
            fail("unknown status");
        if (rest > text.size()) fail("rest offset beyond the text");
        if (status != 0) continue;
        if (last_row() > ENTRY_SLOTS - 1) fail("accepted more rows than the slots hold");
        for (int i = 0; i <= last_row(); ++i)
            if (strnlen(reg.slots[i].comment, sizeof reg.slots[i].comment) > 19)
                fail("comment longer than 19");

        // What a save does before it writes.
        std::strcpy(reg.last_date, "06/16/90");
        std::strcpy(reg.last_time, "09:05:07");
        mark_saved_rows();
        first_read = reg;
        const std::string once = format_account_text();

        fresh_register();
        if (parse_account_text(once, nullptr) != 0) fail("written file does not load");
        if (!same_word(reg.version, first_read.version, 4) ||
            !same_word(reg.prev_file, first_read.prev_file, 12) ||
            !same_word(reg.next_file, first_read.next_file, 12) ||
            reg.entry_count != first_read.entry_count ||
            !same_word(reg.last_date, first_read.last_date, 8) ||
            !same_word(reg.last_time, first_read.last_time, 8))
            fail("header changed through a save");
        for (int i = 0; i <= last_row(); ++i)
            if (!same_slot(reg.slots[i], first_read.slots[i])) fail("slot changed through a save");
        if (format_account_text() != once) fail("second write differs");
    }
    return 0;
}
