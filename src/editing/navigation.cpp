/*
 * Carries out the command of an extended key: moving the highlight, paging, switching the last
 * column, changing a check number or comment, inserting or deleting a row. handle_function_key
 * works on top and current as references into the LoopView and passes their values to the helpers,
 * which change the shared register and redraw the screen. The key's leading 0 must have been read
 * already, since the first read_key takes the scan code.
 */
#include "editing/navigation.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "console/console.h"
#include "editing/amount_editor.h"
#include "editing/check_number.h"
#include "editing/comment.h"
#include "editing/loop_view.h"
#include "prompt/prompts.h"
#include "register/register.h"
#include "screen/layout.h"
#include "screen/screen.h"

namespace {

void write_number_highlighted(int line, uint16_t number) {
    char text[16];
    std::snprintf(text, sizeof text, "%.4hu ", number);
    set_text_position(line, NUMBER_COLUMN);
    write_highlighted(text);
}

void change_check_number(int top, int current, int last) {
    if (current == 0) return;  // the opening row has no number of its own
    int s = current - top;
    int line = s + FIRST_REGISTER_LINE;
    highlight_row(current, s);
    set_text_position(line, NUMBER_COLUMN);
    write_text("    ");
    set_text_position(line, NUMBER_COLUMN);

    uint16_t n = enter_check_number();
    // 0 means the entry was cancelled; the stored number goes back over the blanks written above.
    if (n == 0) {
        write_number_highlighted(line, reg.slots[current].number);
        return;
    }
    write_number_highlighted(line, n);
    renumber_checks_from(current, n);
    // Checks below may have new numbers too, so the column is written again down to the last row
    // or the last register line, whichever comes first.
    for (int i = current, l = line; l <= LAST_REGISTER_LINE && i <= last; ++i, ++l) {
        char text[16];
        uint16_t number = reg.slots[i].number;
        if (number != 0) {
            std::snprintf(text, sizeof text, "%.4hu", number);
        } else {
            std::strcpy(text, "    ");
        }
        set_text_position(l, NUMBER_COLUMN);
        write_text(text);
    }
}

void change_comment(int top, int current) {
    int s = current - top;
    int line = s + FIRST_REGISTER_LINE;
    highlight_row(current, s);
    set_text_position(line, LAST_COLUMN);
    write_comment_field(reg.slots[current].comment);
    set_text_position(line, LAST_COLUMN);
    if (current != 0) {
        edit_comment(reg.slots[current].comment);
    } else {
        read_key();  // row 0 only shows its comment
    }
    highlight_row(current, s);
}

void insert_row(int top, int current, int last) {
    if (!is_active_file || current == 0) return;
    // In an active file last equals entry_count, and the shift below writes slot last + 1, so
    // there must be room for one slot more.
    if (reg.entry_count >= FILE_CAPACITY - 1) {
        tell_no_room();
        return;
    }
    if (current == last) return;
    int s = current - top;
    highlight_row(current, s);
    if (ask_are_you_sure() == 'n') {
        unhighlight_row(current, s);
        return;
    }
    // From the bottom up, so that no slot is overwritten before it has moved: with current 3 and
    // last 5, slot 6 takes 5, 5 takes 4, 4 takes 3.
    for (int i = last + 1; i > current; --i) reg.slots[i] = reg.slots[i - 1];
    Entry& e = reg.slots[current];
    std::memset(e.comment, ' ', COMMENT_PLACES);
    e.comment[COMMENT_PLACES] = '\0';
    e.number = 0;
    e.mark = ' ';
    e.amount = make_money('+', 0, 0);
    // With a zero amount the new row repeats the figures of the row above, so the totals and
    // balances below it still hold.
    e.total = reg.slots[current - 1].total;
    e.balance = reg.slots[current - 1].balance;
    ++reg.entry_count;
    draw_page(top);
}

void delete_row(int top, int current, int last) {
    if (!is_active_file || current == 0 || current == last) return;
    int s = current - top;
    highlight_row(current, s);
    if (ask_are_you_sure() == 'n') {
        unhighlight_row(current, s);
        return;
    }
    // A deletion that would carry a later total past the largest figure is refused.
    static Register before;
    before = reg;
    money_overflow = false;
    // Take the amount out of every later balance before the rows move up.
    reg.slots[current].amount = make_money('+', 0, 0);
    recompute_balances_after(current - 1);
    bool was_check = reg.slots[current].number != 0;
    // From the top down, so that each row is read before it is overwritten. The total is not
    // copied, because it is built anew from the row above and the moved amount.
    for (int i = current; i < last; ++i) {
        Entry& to = reg.slots[i];
        const Entry& from = reg.slots[i + 1];
        std::memcpy(to.comment, from.comment, sizeof to.comment);
        to.amount = from.amount;
        to.balance = from.balance;
        to.number = from.number;
        to.mark = from.mark;
        // Deleting check 0102 turns 0103 and 0104 into 0102 and 0103; a row with number 0 is no
        // check and keeps its 0.
        if (was_check && to.number != 0) --to.number;
        accumulate_row(TOTAL_COLUMN, i);
    }
    // Taking out a negative amount raises the later totals: without a check of 100.00 each is
    // 100.00 higher, which can overflow. The copy then brings back the whole register.
    if (money_overflow) {
        money_overflow = false;
        reg = before;
        tell_total_too_large();
        unhighlight_row(current, s);
        return;
    }
    --reg.entry_count;
    draw_page(top);
}

}  // namespace

void handle_function_key(LoopView& view) {
    int& top = view.top_index;
    int& current = view.current_index;
    // A damaged closed file can hold no row at all; slot 0 is still the one
    // shown, and no command may move before it.
    int last = std::max(0, is_active_file + reg.entry_count - 1);

    switch (read_key()) {
        case SCAN_F9:
            show_mode = static_cast<uint8_t>(1 - show_mode);
            if (show_mode == 0) {
                redraw_comment_column(top);
            } else {
                redraw_balance_column(top);
            }
            break;
        case SCAN_F10:
            confirm_entry = confirm_entry == 0 ? 1 : 0;
            break;
        case SCAN_UP:
            if (current == 0) break;
            --current;
            if (current < top) {
                --top;
                scroll_rows_down();
            }
            break;
        case SCAN_DOWN:
            if (current >= last) break;
            ++current;
            if (current > top + VISIBLE_ROWS - 1) {
                ++top;
                scroll_rows_up();
            }
            break;
        case SCAN_PGUP:
            // Both move by a page, so the highlight keeps its screen line; with less than a page
            // above, the key acts as Home.
            if (top >= VISIBLE_ROWS) {
                top -= VISIBLE_ROWS;
                current -= VISIBLE_ROWS;
                draw_page(top);
                break;
            }
            [[fallthrough]];
        case SCAN_HOME:
            current = 0;
            if (top != 0) {
                top = 0;
                draw_page(top);
            }
            break;
        case SCAN_PGDN:
            if (top + VISIBLE_ROWS > last) {
                current = last;  // the last page: only the highlight moves
            } else {
                top += VISIBLE_ROWS;
                current += VISIBLE_ROWS;
                // A short last page may have no row at this screen line; top itself cannot pass
                // last, by the test above.
                if (current > last) current = last;
                draw_page(top);
            }
            break;
        case SCAN_END:
            current = last;
            if (top + VISIBLE_ROWS - 1 < last) {
                top = last - (VISIBLE_ROWS - 1);
                draw_page(top);
            }
            break;
        case SCAN_LEFT:
            change_check_number(top, current, last);
            break;
        case SCAN_RIGHT:
            change_comment(top, current);
            break;
        case SCAN_INS:
            insert_row(top, current, last);
            break;
        case SCAN_DEL:
            delete_row(top, current, last);
            break;
        default:
            break;
    }

    // Keys typed while the command ran are dropped.
    while (key_waiting()) read_key();
    // The cases move top along with current where needed, so this stays within 0..VISIBLE_ROWS -
    // 1.
    view.screen_row = current - top;
}
