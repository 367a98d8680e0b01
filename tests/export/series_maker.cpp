/*
 * Builds a chain of account files in the current directory, one round per file: the rows go into
 * the global register, which works out the running figures, and its formatted text is written out.
 * Each file after the first opens with a row holding the total and balance that the round before
 * left, so the files must be built in order.
 */
#include "series_maker.h"

#include <cstdio>

#include "files/account_file.h"
#include "support/register_builder.h"
#include "support/test_support.h"

namespace {

// A row as the program stores it: the comment blank-padded to its 19 places.
TestRow row_of(const RowSpec& r) {
    char comment[20];
    std::snprintf(comment, sizeof comment, "%-19.19s", r.comment);
    return TestRow{r.number, r.mark, make_money(r.sign, r.dollars, r.cents), comment};
}

}  // namespace

std::string series_name(size_t i, size_t n) {
    if (i + 1 == n) return "checking.act";
    char name[16];
    std::snprintf(name, sizeof name, "checking.%03u", static_cast<unsigned>(i + 1));
    return name;
}

SeriesTotals write_series(RowSpec opening, const std::vector<FileSpec>& files) {
    Money carried_total = make_money('+', 0, 0), carried_balance = carried_total;
    uint16_t carried_number = 0;
    size_t n = files.size();
    for (size_t f = 0; f < n; ++f) {
        // With three files, file 0 links back to checking.act and on to checking.002, while the
        // last links back to checking.002 and on to itself, checking.act.
        const std::string prev = f == 0 ? "checking.act" : series_name(f - 1, n);
        const std::string next = series_name(f + 1 == n ? f : f + 1, n);
        TestRegister wanted;
        wanted.active = f + 1 == n;
        wanted.version = "2.00";
        wanted.prev_file = prev.c_str();
        wanted.next_file = next.c_str();
        wanted.last_date = files[f].date;
        wanted.last_time = "12:00:00";
        if (f == 0) {
            wanted.rows.push_back(row_of(opening));
        } else {
            wanted.rows.push_back(row_of(RowSpec{carried_number, ' ', '+', 0, 0, "Carry-over."}));
            wanted.opening_total = carried_total;
            wanted.opening_balance = carried_balance;
        }
        for (const RowSpec& r : files[f].rows) {
            wanted.rows.push_back(row_of(r));
            // Rows numbered 0 leave the carried number alone, so a file without checks passes on
            // the number it was given.
            if (r.number != 0) carried_number = r.number;
        }
        if (wanted.active)
            wanted.rows.push_back(
                row_of(RowSpec{static_cast<uint16_t>(carried_number + 1), ' ', '+', 0, 0, ""}));
        build_register(wanted);
        // Must be read before the next round rebuilds reg.
        const Entry& last = reg.slots[reg.entry_count - 1];
        carried_total = last.total;
        carried_balance = last.balance;
        write_file(series_name(f, n), format_account_text());
    }
    return SeriesTotals{carried_total, carried_balance};
}
