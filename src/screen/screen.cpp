#include "screen/screen.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>

#include "console/console.h"
#include "register/register.h"
#include "screen/layout.h"

// Wide figures. Typed amounts have at most seven dollar digits, but totals
// and balances (and amounts read from a file) can have up to ten. A figure
// is never cut and never written over a frame line: in the register rows
// and in the column refreshes the point stays in its column and further
// digits grow to the left, into the blank part of the field; in row 4 a
// figure of eight digits ends on the column before the frame line, and one
// of nine or ten ends there too, covering the '$' (and the blank before
// it) of its head.

namespace {

constexpr int ROW_WIDTH = AREA_RIGHT - AREA_LEFT + 1;  // 78

constexpr int HIGHLIGHT_TEXT = COLOR_BLACK_PC;
constexpr int HIGHLIGHT_BACKGROUND = COLOR_LIGHT_GREY_PC;

int line_of(int screen_row) {
    return screen_row + FIRST_REGISTER_LINE;
}

// Frame rows: a pattern of 80 characters whose '|' are double vertical
// lines and '!' single ones; the border rows are built from their tees.
const char FRAME_ROW_2[] =
    "| Last:   /  /     :   | TALVENO: Press ? for help | F9 show      F10 edit     |";
const char FRAME_ROW_4[] =
    "| Check Num. | Bal | Amt: $        .   | Tot: $        .   | Bal: $        .   |";
const char FRAME_AREA_ROW[] =
    "|            !     !                   !                   !                   |";

std::string frame_row(int line) {
    switch (line) {
        case 1:
            return border_row(BOX_DTL, BOX_DTR, {{24, BOX_DT_DOWN}, {52, BOX_DT_DOWN}});
        case 2:
            return text_row(FRAME_ROW_2);
        case 3:
            return border_row(BOX_DT_RIGHT, BOX_DT_LEFT,
                              {{14, BOX_DT_DOWN},
                               {20, BOX_DT_DOWN},
                               {24, BOX_DT_UP},
                               {40, BOX_DT_DOWN},
                               {52, BOX_DT_UP},
                               {60, BOX_DT_DOWN}});
        case 4:
            return text_row(FRAME_ROW_4);
        case 5:
            return border_row(BOX_DT_RIGHT, BOX_DT_LEFT,
                              {{14, BOX_DT_UP}, {20, BOX_DT_UP}, {40, BOX_DT_UP}, {60, BOX_DT_UP}});
        case 24:
            return border_row(BOX_DBL, BOX_DBR, {});
        default:
            return text_row(FRAME_AREA_ROW);
    }
}

// The money text "dollars.cents sign" with at least `width` dollar places.
std::string money_text(const Money& m, int width) {
    std::string text = register_money_text(m, width);
    text.back() = shown(text.back());
    return text;
}

// The comment as the last column shows it: 19 cells, left-aligned.
std::string comment_text(const Entry& e) {
    char comment[24];
    std::snprintf(comment, sizeof comment, "%-19.19s", e.comment);
    std::string text(comment);
    for (char& c : text) c = shown(c);
    return text;
}

// A figure whose point stands at point_col; digits beyond seven grow left.
// Only the cells between the column's frame lines are written: a figure from
// a damaged file (cents far above 99) may be wider than they are.
void place_figure(std::string& row, int point_col, const Money& m) {
    std::string text = money_text(m, 7);
    int first_cell = point_col - 12;  // after the frame line before the column
    int last_cell = point_col + 6;    // before the frame line after it
    int col = point_col - static_cast<int>(text.find('.'));
    if (col < first_cell) {
        int cut = first_cell - col;
        text.erase(0, static_cast<size_t>(cut));
        col = first_cell;
    }
    int room = last_cell - col + 1;
    if (static_cast<int>(text.size()) > room) text.resize(static_cast<size_t>(room));
    place_in_row(row, col, text);
}

std::string empty_row() {
    std::string row(ROW_WIDTH, ' ');
    for (int col : {14, 20, 40, 60}) row[static_cast<size_t>(col - AREA_LEFT)] = BOX_SV;
    return row;
}

std::string row_template(int index) {
    const Entry& e = reg.slots[index];
    std::string row = empty_row();
    if (e.number != 0) {
        char num[8];
        std::snprintf(num, sizeof num, "%.4hu", static_cast<unsigned short>(e.number));
        place_in_row(row, NUMBER_COLUMN, num);
    }
    row[static_cast<size_t>(MARK_COLUMN - AREA_LEFT)] = shown(e.mark);
    place_figure(row, AMOUNT_POINT, e.amount);
    place_figure(row, TOTAL_POINT, e.total);
    if (show_mode == 1) {
        // "%12lu" leaves room for every 32-bit dollar value.
        place_in_row(row, LAST_COLUMN, money_text(e.balance, 12));
    } else {
        place_in_row(row, LAST_COLUMN, comment_text(e));
    }
    return row;
}

// Refresh fields: the point in its column, the dollars right-aligned in
// the ten places a 32-bit value can need, so a figure that shrank leaves
// nothing of its wider past behind.
void write_figure_at(int line, int point_col, const Money& m) {
    set_text_position(line, point_col - 10);
    write_formatted("%s", money_text(m, 10).c_str());
}

// Row 4 figure in the cells from start_col to end_col (the column before
// the next frame line); see the note at the top of the file.
void write_header_figure(int start_col, int end_col, const Money& m) {
    std::string text = money_text(m, 7);
    int head_start = start_col - 2;  // the blank before the '$'
    int room_cells = end_col - head_start + 1;
    size_t room = static_cast<size_t>(room_cells);
    std::string cells = " $" + text;
    if (cells.size() > room) {
        // Wider than its cells (only a damaged file holds such a figure):
        // the right-hand part that fits, never the cells beyond.
        cells = text.size() > room ? text.substr(text.size() - room)
                                   : std::string(room - text.size(), ' ') + text;
    }
    cells.resize(room, ' ');
    set_text_position(4, head_start);
    write_formatted("%s", cells.c_str());
}

// Rows of the page that belong to the file: count of screen rows from top.
int rows_on_page(int top_index) {
    int n = last_row() - top_index + 1;
    if (n > VISIBLE_ROWS) n = VISIBLE_ROWS;
    return n < 0 ? 0 : n;
}

}  // namespace

std::string text_row(const char* pattern) {
    std::string row(pattern);
    for (char& c : row) {
        if (c == '|') c = BOX_DV;
        if (c == '!') c = BOX_SV;
    }
    return row;
}

std::string border_row(char left, char right, std::initializer_list<Tee> tees) {
    std::string row(SCREEN_COLS, BOX_DH);
    row.front() = left;
    row.back() = right;
    for (const Tee& t : tees) row[static_cast<size_t>(t.col - 1)] = t.byte;
    return row;
}

void place_in_row(std::string& row, int col, const std::string& text) {
    for (size_t i = 0; i < text.size(); ++i) {
        size_t at = static_cast<size_t>(col - AREA_LEFT) + i;
        if (at < row.size()) row[at] = text[i];
    }
}

// Such a byte comes only from a damaged file; as '?' it stays in its cell
// instead of moving the cursor or cutting a row short.
char shown(char c) {
    return c == '\0' || c == '\b' || c == '\n' ? '?' : c;
}

void draw_screen_frame() {
    clear_screen(CLEAR_WHOLE_SCREEN);
    set_text_position(1, 1);
    for (int line = 1; line <= 24; ++line) write_formatted("%s", frame_row(line).c_str());
}

void draw_header_values() {
    TextPosition saved = get_text_position();
    int amount_slot = reg.entry_count >= 1 ? reg.entry_count - 1 : 0;
    int last = last_row() < 0 ? 0 : last_row();
    write_header_figure(28, 39, reg.slots[amount_slot].amount);
    write_header_figure(48, 59, reg.slots[last].total);
    write_header_figure(68, 79, reg.slots[last].balance);
    set_text_position(saved.row, saved.col);
}

void draw_status() {
    TextPosition saved = get_text_position();
    // A time shorter than hh:mm shows blanks, never a NUL byte.
    size_t time_length = std::strlen(reg.last_time);
    auto time_char = [&](size_t i) { return i < time_length ? shown(reg.last_time[i]) : ' '; };
    char date[16];
    // A file that ends before its date has none: the header keeps its own
    // separators rather than a colon alone in blanks.
    std::snprintf(date, sizeof date, "%8.8s", reg.last_date[0] ? reg.last_date : "  /  /  ");
    for (char* c = date; *c; ++c) *c = shown(*c);
    set_text_position(2, 9);
    write_formatted("%s %c%c:%c%c", date, time_char(0), time_char(1), time_char(3), time_char(4));
    set_text_position(2, 75);
    write_formatted("%4s", confirm_entry == 0 ? "OFF" : " ON");
    set_text_position(2, 62);
    write_formatted("%3s", show_mode == 0 ? "COM" : "BAL");
    set_text_position(saved.row, saved.col);
}

void draw_page(int top) {
    int n = rows_on_page(top);
    for (int s = 0; s < n; ++s) draw_row(top + s, s);
    for (int s = n; s < VISIBLE_ROWS; ++s) clear_row(s);
}

void clear_row(int screen_row) {
    set_text_position(line_of(screen_row), AREA_LEFT);
    write_text(empty_row().c_str());
}

void draw_row(int index, int screen_row) {
    set_text_position(line_of(screen_row), AREA_LEFT);
    write_text(row_template(index).c_str());
}

void highlight_row(int index, int screen_row) {
    int text = set_text_color(HIGHLIGHT_TEXT);
    int background = set_background_color(HIGHLIGHT_BACKGROUND);
    draw_row(index, screen_row);
    set_text_color(text);
    set_background_color(background);
    set_text_position(line_of(screen_row), CURSOR_COLUMN);
}

void unhighlight_row(int index, int screen_row) {
    draw_row(index, screen_row);
}

void write_highlighted(const char* s) {
    int text = set_text_color(HIGHLIGHT_TEXT);
    int background = set_background_color(HIGHLIGHT_BACKGROUND);
    write_text(s);
    set_text_color(text);
    set_background_color(background);
}

void write_mark_highlighted(char mark, int offset) {
    TextPosition at = get_text_position();
    set_text_position(at.row, at.col - offset - 8);
    const char text[2] = {mark, '\0'};
    write_highlighted(text);
    set_text_position(at.row, at.col);
}

namespace {

// Calls f(slot, line) for the rows shown below the given one that belong
// to the file, with the cursor saved around the whole walk.
template <typename F>
void for_rows_below(int index, int screen_row, F f) {
    TextPosition saved = get_text_position();
    int last = last_row();
    for (int k = 1; screen_row + k < VISIBLE_ROWS && index + k <= last; ++k)
        f(index + k, line_of(screen_row + k));
    set_text_position(saved.row, saved.col);
}

template <typename F>
void for_rows_on_page(int top, F f) {
    TextPosition saved = get_text_position();
    int n = rows_on_page(top);
    for (int s = 0; s < n; ++s) f(top + s, s);
    set_text_position(saved.row, saved.col);
}

}  // namespace

void redraw_balances_below(int index, int screen_row) {
    if (show_mode != 1) return;
    for_rows_below(index, screen_row, [](int slot, int line) {
        write_figure_at(line, BALANCE_POINT, reg.slots[slot].balance);
    });
}

void redraw_totals_below(int index, int screen_row) {
    for_rows_below(index, screen_row, [](int slot, int line) {
        write_figure_at(line, TOTAL_POINT, reg.slots[slot].total);
    });
}

void redraw_numbers_below(int index, int screen_row) {
    for_rows_below(index, screen_row, [](int slot, int line) {
        set_text_position(line, NUMBER_COLUMN);
        // Five places: a number past 9999 has five digits, and one that
        // shrank leaves none of them behind.
        char number[8] = "";
        if (reg.slots[slot].number != 0)
            std::snprintf(number, sizeof number, "%.4hu",
                          static_cast<unsigned short>(reg.slots[slot].number));
        write_formatted("%-5s", number);
    });
}

void redraw_balance_column(int top) {
    if (show_mode != 1) return;
    for_rows_on_page(top, [](int slot, int s) {
        set_text_position(line_of(s), LAST_COLUMN);
        write_formatted("%19.19s", "");
        write_figure_at(line_of(s), BALANCE_POINT, reg.slots[slot].balance);
    });
}

void redraw_comment_column(int top) {
    if (show_mode != 0) return;
    for_rows_on_page(top, [](int slot, int s) {
        set_text_position(line_of(s), LAST_COLUMN);
        write_formatted("%s", comment_text(reg.slots[slot]).c_str());
    });
}

void show_saved_marks(int top, int highlighted_screen_row) {
    for_rows_on_page(top, [highlighted_screen_row](int slot, int s) {
        if (reg.slots[slot].mark == ' ') return;
        set_text_position(line_of(s), MARK_COLUMN);
        if (s == highlighted_screen_row) {
            write_highlighted("O");
        } else {
            put_char('O');
        }
    });
}

void scroll_rows_up() {
    scroll_rectangle(SCROLL_UP, FIRST_REGISTER_LINE, AREA_LEFT, LAST_REGISTER_LINE, AREA_RIGHT, 1,
                     0);
}

void scroll_rows_down() {
    scroll_rectangle(SCROLL_DOWN, FIRST_REGISTER_LINE, AREA_LEFT, LAST_REGISTER_LINE, AREA_RIGHT, 1,
                     0);
}

void write_on_prompt_row(int col, const char* text) {
    set_text_position(PROMPT_ROW, col);
    write_formatted("%s", text);
}

void blank_prompt_row(int col, int width) {
    set_text_position(PROMPT_ROW, col);
    write_formatted("%*s", width, "");
}
