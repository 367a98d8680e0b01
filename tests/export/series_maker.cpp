#include "series_maker.h"

#include <cstdio>
#include <cstring>

#include "files/account_file.h"
#include "support/test_support.h"

namespace {

void fill(Entry& e, const RowSpec& r) {
    e.number = r.number;
    e.mark = r.mark;
    e.amount = make_money(r.sign, r.dollars, r.cents);
    std::snprintf(e.comment, sizeof e.comment, "%-19.19s", r.comment);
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
        bool active = f + 1 == n;
        clear_register();
        reset_register_for_load();
        is_active_file = active ? 1 : 0;
        std::snprintf(reg.version, sizeof reg.version, "2.00");
        std::snprintf(reg.prev_file, sizeof reg.prev_file, "%s",
                      f == 0 ? "checking.act" : series_name(f - 1, n).c_str());
        std::snprintf(reg.next_file, sizeof reg.next_file, "%s",
                      active ? "checking.act" : series_name(f + 1, n).c_str());
        std::snprintf(reg.last_date, sizeof reg.last_date, "%s", files[f].date);
        std::snprintf(reg.last_time, sizeof reg.last_time, "12:00:00");
        Entry& zero = reg.slots[0];
        if (f == 0) {
            fill(zero, opening);
            zero.total = zero.amount;
            zero.balance = zero.mark == ' ' ? make_money('+', 0, 0) : zero.amount;
        } else {
            fill(zero, RowSpec{carried_number, ' ', '+', 0, 0, "Carry-over."});
            zero.total = carried_total;
            zero.balance = carried_balance;
        }
        int row = 1;
        for (const RowSpec& r : files[f].rows) {
            fill(reg.slots[row], r);
            accumulate_row(TOTAL_COLUMN, row);
            if (r.mark == ' ')
                reg.slots[row].balance = reg.slots[row - 1].balance;
            else
                accumulate_row(BALANCE_COLUMN, row);
            if (r.number != 0) carried_number = r.number;
            ++row;
        }
        reg.entry_count = static_cast<uint16_t>(row);
        if (active) {
            Entry& next = reg.slots[row];
            fill(next, RowSpec{static_cast<uint16_t>(carried_number + 1), ' ', '+', 0, 0, ""});
            next.total = reg.slots[row - 1].total;
            next.balance = reg.slots[row - 1].balance;
        }
        carried_total = reg.slots[row - 1].total;
        carried_balance = reg.slots[row - 1].balance;
        write_file(series_name(f, n), format_account_text());
    }
    return SeriesTotals{carried_total, carried_balance};
}
