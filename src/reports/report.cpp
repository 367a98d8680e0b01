#include "reports/report.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "console/clock.h"
#include "console/cp437.h"
#include "print/printer.h"
#include "prompt/prompts.h"
#include "register/register.h"

namespace {

constexpr int GAVE_UP = -27;
constexpr int SUMMARY_LINES = 22;
constexpr int PAGE_FULL = 56;
constexpr int COUNT_AFTER_HEADING = 5;
constexpr int KEY_ESCAPE = 27;

const char* const COLUMN_HEADS = "Number BAL    checking        total       balance     comments";
const char* const SHORT_HEADS = "Number BAL    checking        total       balance";

unsigned long dollars(const Money& m) {
    return m.dollars;
}
unsigned short cents(const Money& m) {
    return m.cents;
}

void print_money_line(const char* label, const Money& total, const Money& balance) {
    printer_write("                    %s$%7lu.%.2hu%c       $%7lu.%.2hu%c\n", label,
                  dollars(total), cents(total), total.sign, dollars(balance), cents(balance),
                  balance.sign);
}

// The comment in its 19 places, a control byte (only a file holds one) as
// the glyph the screen shows for it: sent raw, it would move the printer's
// head or break the page.
std::string printable_comment(const Entry& e) {
    std::string out;
    size_t n = strnlen(e.comment, 19);
    for (size_t i = 0; i < n; ++i) {
        unsigned char c = static_cast<unsigned char>(e.comment[i]);
        if (c < 0x20 || c == 0x7F)
            append_glyph_utf8(out, c);
        else
            out += static_cast<char>(c);
    }
    out.append(19 - n, ' ');
    return out;
}

void print_row_line(const Entry& e) {
    std::string comment = printable_comment(e);
    if (e.number != 0) {
        printer_write("    %.4hu | %c | %7lu.%.2hu%c | %7lu.%.2hu%c | %7lu.%.2hu%c | %s\n",
                      e.number, e.mark, dollars(e.amount), cents(e.amount), e.amount.sign,
                      dollars(e.total), cents(e.total), e.total.sign, dollars(e.balance),
                      cents(e.balance), e.balance.sign, comment.c_str());
    } else {
        printer_write("         | %c | %7lu.%.2hu%c | %7lu.%.2hu%c | %7lu.%.2hu%c | %s\n", e.mark,
                      dollars(e.amount), cents(e.amount), e.amount.sign, dollars(e.total),
                      cents(e.total), e.total.sign, dollars(e.balance), cents(e.balance),
                      e.balance.sign, comment.c_str());
    }
}

void print_continuation_heading(const char* date, const char* time, unsigned page) {
    printer_write("\f\n\n\n\n\n");
    printer_write("               %s   %s                              %u\n\n\n", date, time, page);
    printer_write("              %s\n", SHORT_HEADS);
    printer_write("    %s\n", COLUMN_HEADS);
}

// Six line ends as the top margin, pushed out at once so that a connection
// that has died shows now, then the error state. A failed attempt is
// abandoned (nothing of it prints) and G starts a fresh job with the error
// state cleared, so a printer fixed meanwhile is found.
bool pass_printer_test() {
    for (;;) {
        printer_start_waiting();
        show_printer_wait();
        printer_open_job();
        printer_write("\n\n\n\n\n\n");
        printer_flush();
        if (!printer_error()) {
            wipe_printer_wait();
            return true;
        }
        printer_cancel_job();
        wipe_printer_wait();
        if (ask_printer_retry() == KEY_ESCAPE) return false;
    }
}

// Escape at the retry question: the job is cancelled on the spooler.
void cancel_job() {
    show_printer_wait();
    printer_cancel_job();
    wipe_printer_wait();
}

// Finishes the job and watches it until the printer takes it. One the
// printer does not take in time gives the retry question: G waits on the
// same job again (a fresh copy only when the spooler refused it), so that
// exactly one copy prints; Escape cancels it, so that it never prints later.
void deliver_job() {
    printer_start_waiting();
    show_printer_wait();
    printer_close_job();
    for (;;) {
        int outcome = printer_watch_job();
        wipe_printer_wait();
        if (outcome == PRINT_DONE) return;
        if (ask_printer_retry() == KEY_ESCAPE) {
            cancel_job();
            return;
        }
        printer_start_waiting();
        show_printer_wait();
        if (outcome == PRINT_REFUSED) printer_resend_job();
    }
}

}  // namespace

int compare_money(int a, int b, int column) {
    const Money& x = column_value(static_cast<Column>(column), a);
    const Money& y = column_value(static_cast<Column>(column), b);
    return compare_money_values(x, y);
}

int find_low_entry(int start, int column) {
    int best = start;
    for (int i = start + 1; i <= reg.entry_count - 1; ++i)
        if (compare_money(best, i, column) >= 0) best = i;
    return best;
}

int find_high_entry(int start, int column) {
    int best = start;
    for (int i = start + 1; i <= reg.entry_count - 1; ++i)
        if (compare_money(best, i, column) <= 0) best = i;
    return best;
}

int print_account_summary(int start) {
    char date[9];
    char time[9];
    clock_now(date, time);
    // A damaged closed file may hold no entry at all; its last entry is then
    // the start row, never a slot before the first.
    int last = std::max(start, reg.entry_count - 1);
    int low_balance = find_low_entry(start, BALANCE_COLUMN);
    int high_balance = find_high_entry(start, BALANCE_COLUMN);
    int low_total = find_low_entry(start, TOTAL_COLUMN);
    int high_total = find_high_entry(start, TOTAL_COLUMN);

    if (!pass_printer_test()) return GAVE_UP;

    const Entry* s = reg.slots;
    printer_write("               %8s                                  %8s\n\n\n", date, time);
    printer_write("                            *** ACCOUNT  SUMMARY ***\n\n");
    printer_write("                                   Total             Balance\n");
    print_money_line("Start:    ", s[start].total, s[start].balance);
    print_money_line("Last:     ", s[last].total, s[last].balance);
    print_money_line("High:     ", s[high_total].total, s[high_balance].balance);
    print_money_line("Low:      ", s[low_total].total, s[low_balance].balance);
    printer_write("\n");
    printer_write("                      Last Balance at  %8s   %8s\n", reg.last_date,
                  reg.last_time);
    printer_write("                             Number of Entries: %hu\n\n\n",
                  static_cast<unsigned short>(reg.entry_count - start));
    return SUMMARY_LINES;
}

void print_listing_heading() {
    printer_write("\n\n\n");
    printer_write(
        "    ************************************************************************\n\n");
    printer_write("    %s          \n", COLUMN_HEADS);
}

void print_register_listing(int start, int summary_lines) {
    char date[9];
    char time[9];
    clock_now(date, time);
    print_listing_heading();
    int counter = summary_lines + 2;
    unsigned page = 1;
    int last = last_row();
    for (int j = start; j <= last; ++j) {
        print_row_line(reg.slots[j]);
        ++counter;
        if (counter == PAGE_FULL) {
            ++page;
            print_continuation_heading(date, time, page);
            counter = COUNT_AFTER_HEADING;
            printer_flush();
        }
    }
    printer_write("\n\n\n");
}

void print_report(int start) {
    if (ask_printer_ready() == KEY_ESCAPE) return;
    int s = print_account_summary(start);
    if (s == GAVE_UP) return;
    // The listing is passed on page by page, each a wait on the spooler.
    show_printer_wait();
    print_register_listing(start, s);
    printer_flush();
    wipe_printer_wait();
    ask_form_feed();  // its form feed goes with the end of the job
    deliver_job();
}

void print_text_report(const char* text) {
    if (ask_printer_ready() == KEY_ESCAPE) return;
    if (!pass_printer_test()) return;
    show_printer_wait();
    int counter = 6;  // the printer test's top margin
    for (const char* p = text; *p != '\0';) {
        const char* end = std::strchr(p, '\n');
        size_t length = end == nullptr ? std::strlen(p) : static_cast<size_t>(end - p);
        printer_write("%.*s\n", static_cast<int>(length), p);
        p += length + (end == nullptr ? 0 : 1);
        if (++counter == PAGE_FULL && *p != '\0') {
            printer_write("\f\n\n\n\n\n\n");
            counter = 6;
            printer_flush();
        }
    }
    printer_flush();
    wipe_printer_wait();
    ask_form_feed();
    deliver_job();
}
