/*
 * Turns a ScreenView into rows of screen cells and writes them to the console at fixed positions.
 * The view is only read here, so the caller changes top, current or the pairing first and then
 * redraws. The list is one run of line numbers: the items, a heading, the outstanding rows.
 * list_line_text turns a number into a row, and draw_list_line places that row relative to top.
 * The frame has to be drawn before the figures, since its second row is written over theirs, and
 * draw_hint after the list lines, since it leaves the cursor on the current one.
 */
#include "reconcile_screen/screen_draw.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "console/console.h"
#include "console/cp437.h"
#include "register/money.h"
#include "screen/layout.h"
#include "screen/screen.h"

namespace {

// A list line is built as a string for the inside of the frame. The column constants below are
// screen columns, so a direct index into that string subtracts AREA_LEFT first.
constexpr int ROW_WIDTH = AREA_RIGHT - AREA_LEFT + 1;  // 78
constexpr char BOX_SH = '\xC4';                        // single horizontal
constexpr char BOX_DCROSS = '\xCE';                    // double vertical-and-horizontal

// Columns of a list line.
constexpr int SECTION_COLUMN = 2;
// Also the column where draw_hint leaves the cursor.
constexpr int ACCEPT_COLUMN = 3;
constexpr int DATE_COLUMN = 5;
constexpr int CHECK_COLUMN = 14;  // six cells
// Figures are placed by their point: seven dollar digits in 21 to 27, cents in 29 and 30, the sign
// in 31, just inside the lines at 20 and 32.
constexpr int AMOUNT_POINT_COLUMN = 28;
constexpr int DESCRIPTION_COLUMN = 34;  // thirteen cells
constexpr int DESCRIPTION_WIDTH = 13;
constexpr int PAIR_COLUMN = 49;  // twenty cells
constexpr int PAIR_WIDTH = 20;
constexpr int REGISTER_POINT_COLUMN = 76;
// The light lines between the columns, and the frame's lines above them.
constexpr int COLUMN_LINES[] = {4, 13, 20, 32, 47};
// The header's three figures, and the lines between them.
constexpr int FIGURE_COLUMNS[] = {28, 48, 68};

int visible_rows() {
    return LAST_REGISTER_LINE - FIRST_REGISTER_LINE + 1;
}

// A figure with its point at point_col, within the eleven cells of a column.
void place_figure(std::string& row, int point_col, const Money& m) {
    // Padded to seven dollar places, the text is eleven characters with the point at index 7, so
    // it starts seven cells left of point_col.
    std::string text = register_money_text(m, 7);
    text.back() = shown(text.back());
    int col = point_col - static_cast<int>(text.find('.'));
    int first = point_col - 7;
    // Eight or more dollar digits would start further left, over the column line. The leading
    // digits are cut instead: 12345678.90 keeps 2345678.90, and the point stays in its column.
    if (col < first) {
        text.erase(0, static_cast<size_t>(first - col));
        col = first;
    }
    place_in_row(row, col, text);
}

// Base of the item and outstanding rows and of the frame's plain lines, so the light column lines
// match wherever a row is redrawn.
std::string empty_row() {
    std::string row(ROW_WIDTH, ' ');
    for (int col : COLUMN_LINES) row[static_cast<size_t>(col - AREA_LEFT)] = BOX_SV;
    return row;
}

std::string base_name(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Zero stands for no check number and leaves the cells blank. Others get at least four digits,
// right-aligned in six: 27 becomes "  0027", and 123456789 becomes "456789".
std::string check_text(uint32_t number) {
    if (number == 0) return std::string();
    char buf[16];
    std::snprintf(buf, sizeof buf, "%6.4u", number);
    std::string text = buf;
    // Nine digits from a bank: the last six, as the column holds six.
    return text.size() > 6 ? text.substr(text.size() - 6) : text;
}

std::string date_text(const StatementItem& item) {
    if (!item.has_date) return std::string();
    char buf[40];
    // The remainders keep each part to two digits, so the year 2024 shows as 24 and the date fills
    // the eight cells before the line at 13.
    std::snprintf(buf, sizeof buf, "%02d/%02d/%02d", item.date.month % 100, item.date.day % 100,
                  item.date.year % 100);
    return buf;
}

// r.file indexes series.files without a check, so a RowRef must come from the same series as the
// view.
std::string register_row_name(const AccountSeries& series, const RowRef& r) {
    return series.files[static_cast<size_t>(r.file)].name + " row " + std::to_string(r.row);
}

// The report's sections, one letter each.
char section_mark(const PairLine& l) {
    // Tested before the kind, so a pending item shows W whatever kind it carries.
    if (l.pending) return 'W';
    switch (l.kind) {
        case MATCHED_MARKED:
            return 'M';
        case MATCHED_UNMARKED:
            return 'P';
        case AMOUNT_DIFFERS:
            return 'D';
        case ONLY_MARKED_BEFORE:
            return 'B';
        default:
            return 'N';
    }
}

std::string item_row(const ScreenView& v, const PairLine& l) {
    const StatementItem& item = line_item(*v.statement, l);
    std::string row = empty_row();
    row[static_cast<size_t>(SECTION_COLUMN - AREA_LEFT)] = section_mark(l);
    // X wins over O: an accepted line shows X even when its kind is MATCHED_MARKED, and O is left
    // for marked lines that are not accepted.
    char accept = l.accepted ? 'X' : (l.kind == MATCHED_MARKED ? 'O' : ' ');
    row[static_cast<size_t>(ACCEPT_COLUMN - AREA_LEFT)] = accept;
    place_in_row(row, DATE_COLUMN, date_text(item));
    place_in_row(row, CHECK_COLUMN, check_text(item.check_number));
    place_figure(row, AMOUNT_POINT_COLUMN, item.amount);
    place_in_row(row, DESCRIPTION_COLUMN, screen_text(item.description, DESCRIPTION_WIDTH));
    // Null when the line has no register row. The chain below tests for that before
    // register_row_name follows the pointer, so that order must stay.
    const RowRef* r = chosen_row(l);
    std::string pair;
    if (l.pending)
        pair = "pending";
    else if (l.added)
        pair = "added at save";
    else if (l.kind == AMOUNT_DIFFERS)
        pair = "amount differs";
    else if (r == nullptr)
        pair = "not in register";
    else if (l.kind == ONLY_MARKED_BEFORE)
        pair = "marked before";
    else
        pair = register_row_name(*v.series, *r);
    // Twenty cells from column 49 end at 68, and the register amount starts at 69, so a longer row
    // name must be cut here.
    place_in_row(row, PAIR_COLUMN, pair.substr(0, PAIR_WIDTH));
    // Drawn for any line with a chosen row, whatever the text beside it says, so a line whose
    // amounts differ shows both figures.
    if (r != nullptr) place_figure(row, REGISTER_POINT_COLUMN, entry_at(*v.series, *r).amount);
    return row;
}

// A register row with no statement item: its amount goes in the statement's amount column, and the
// register amount column on the right stays blank.
std::string outstanding_row(const ScreenView& v, const RowRef& ref) {
    const Entry& e = entry_at(*v.series, ref);
    std::string row = empty_row();
    row[static_cast<size_t>(SECTION_COLUMN - AREA_LEFT)] = 'R';
    CalendarDate d{};
    // When row_date gives no date, the date cells stay blank and the rest of the row is still
    // drawn.
    if (row_date(v.series->files[static_cast<size_t>(ref.file)], ref.row, d)) {
        char date[40];
        std::snprintf(date, sizeof date, "%02d/%02d/%02d", d.month % 100, d.day % 100,
                      d.year % 100);
        place_in_row(row, DATE_COLUMN, date);
    }
    place_in_row(row, CHECK_COLUMN, check_text(e.number));
    place_figure(row, AMOUNT_POINT_COLUMN, e.amount);
    char comment[24];
    // The precision stops the copy after 13 bytes, the width of the description column. The bytes
    // then go through shown() one by one, not through screen_text, which decodes UTF-8.
    std::snprintf(comment, sizeof comment, "%-.13s", e.comment);
    std::string text(comment);
    for (char& c : text) c = shown(c);
    place_in_row(row, DESCRIPTION_COLUMN, text);
    place_in_row(row, PAIR_COLUMN, register_row_name(*v.series, ref).substr(0, PAIR_WIDTH));
    return row;
}

std::string heading_row(const Pairing& p) {
    std::string row(ROW_WIDTH, BOX_SH);
    std::string title = " Outstanding: in the register, not marked, not on the statement: " +
                        std::to_string(p.outstanding.size()) + " ";
    // Starting two cells in and cut to ROW_WIDTH - 4, the title leaves at least two cells of the
    // line visible at either end.
    place_in_row(row, AREA_LEFT + 2, title.substr(0, ROW_WIDTH - 4));
    return row;
}

// Row 2 holds the statement's name and the three figures; row 4 the column heads.
const char FRAME_ROW_2[] =
    "|                  | End: $        .   | Bal: $        .   | Dif: $        .   |";
const char FRAME_ROW_4[] =
    "|  |  Date  | Check|   Amount  |  Description | Register row          Amount   |";
// sizeof counts the closing NUL, hence one more than SCREEN_COLS.
static_assert(sizeof FRAME_ROW_2 == SCREEN_COLS + 1 && sizeof FRAME_ROW_4 == SCREEN_COLS + 1,
              "frame rows are 80 cells");

std::string frame_row(int line) {
    switch (line) {
        case 1:
            return border_row(BOX_DTL, BOX_DTR,
                              {{20, BOX_DT_DOWN}, {40, BOX_DT_DOWN}, {60, BOX_DT_DOWN}});
        case 2:
            return text_row(FRAME_ROW_2);
        case 3:
            return border_row(BOX_DT_RIGHT, BOX_DT_LEFT,
                              {{4, BOX_DT_DOWN},
                               {13, BOX_DT_DOWN},
                               {20, BOX_DCROSS},
                               {32, BOX_DT_DOWN},
                               {40, BOX_DT_UP},
                               {47, BOX_DT_DOWN},
                               {60, BOX_DT_UP}});
        case 4:
            return text_row(FRAME_ROW_4);
        case 5:
            return border_row(BOX_DT_RIGHT, BOX_DT_LEFT,
                              {{4, BOX_DT_UP},
                               {13, BOX_DT_UP},
                               {20, BOX_DT_UP},
                               {32, BOX_DT_UP},
                               {47, BOX_DT_UP}});
        case 24:
            return border_row(BOX_DBL, BOX_DBR, {});
        default: {
            std::string row = std::string(1, BOX_DV) + empty_row() + std::string(1, BOX_DV);
            return row;
        }
    }
}

void write_at(int row, int col, const std::string& text) {
    set_text_position(row, col);
    write_text(text.c_str());
}

// When the figure is not known, otherwise is returned as it stands and m is not looked at.
std::string figure_text(bool known, const Money& m, const char* otherwise) {
    if (!known) return otherwise;
    std::string text = register_money_text(m, 7);
    text.back() = shown(text.back());
    // Eight digits and more run on over the blank before the frame line.
    return text.size() > 12 ? text.substr(text.size() - 12) : text;
}

// Writes the hint into buf, cut to size, and returns buf. The order of the tests matters: pending
// and added are asked before the kind, as in item_row.
const char* hint_for(const ScreenView& v, char* buf, size_t size) {
    const Pairing& p = *v.pairing;
    size_t line = v.current;
    const char* tail = "   Esc: menu   ?: help";
    if (line < p.lines.size()) {
        const PairLine& l = p.lines[line];
        // The other free register rows for this item. The count is offered only in the hints for
        // an unmarked match and for an item that can be added.
        int more = free_candidates(p, line);
        char others[40] = "";
        if (more > 0) std::snprintf(others, sizeof others, "   Enter: another row (%d)", more);
        if (l.pending) {
            std::snprintf(buf, size, " Pending at the bank: never matched, marked or added.%s",
                          tail);
        } else if (l.added) {
            std::snprintf(buf, size, " Space: do not add this item%s", tail);
        } else if (l.kind == MATCHED_UNMARKED && l.chosen >= 0) {
            std::snprintf(buf, size, " Space: %s this pair%s%s",
                          l.accepted ? "un-accept" : "accept", others, tail);
        } else if (l.kind == MATCHED_MARKED) {
            std::snprintf(buf, size, " Already marked in an earlier save.%s", tail);
        } else if (l.kind == AMOUNT_DIFFERS) {
            // A line of this kind must have a chosen row, because the pointer is followed without
            // a test.
            const Entry& e = entry_at(*v.series, *chosen_row(l));
            std::snprintf(buf, size, " The register has %s: correct it there.%s",
                          register_money_text(e.amount).c_str(), tail);
        } else if (l.kind == ONLY_MARKED_BEFORE) {
            std::snprintf(buf, size, " Only %s, marked before, has it: a difference.%s",
                          register_row_name(*v.series, *chosen_row(l)).c_str(), tail);
        } else {
            // Also reached by an unmarked match with no row chosen, since the branch above asks
            // for chosen >= 0.
            std::snprintf(buf, size, " A: add to the register and accept%s%s", others, tail);
        }
    } else if (line == outstanding_heading(p)) {
        std::snprintf(buf, size, " Rows of the register the statement does not list.%s", tail);
    } else if (line < list_length(p)) {
        std::snprintf(buf, size, " In the register, not on this statement: still out.%s", tail);
    } else {
        std::snprintf(buf, size, " Nothing on this statement.%s", tail);
    }
    return buf;
}

}  // namespace

// The heading counts as a line of its own: 5 items and 3 outstanding rows make 9 lines, 5 items
// alone make 5.
size_t list_length(const Pairing& p) {
    return p.lines.size() + (p.outstanding.empty() ? 0 : 1 + p.outstanding.size());
}

size_t outstanding_heading(const Pairing& p) {
    return p.outstanding.empty() ? list_length(p) : p.lines.size();
}

std::string screen_text(const std::string& utf8, size_t width) {
    std::string out;
    size_t i = 0;
    // width counts cells, not bytes, so a two-byte character with a glyph uses up one.
    while (i < utf8.size() && out.size() < width) {
        char32_t u = 0;
        size_t len = utf8_at(utf8, i, u);
        int byte = -1;
        if (len > 0 && u >= 0x20 && u < 0x7F)
            byte = static_cast<int>(u);
        else if (len > 0 && u >= 0xA0)
            byte = cp437_from_unicode(u);
        // byte is still -1 for undecodable bytes, control characters and 0x7F to 0x9F, so they
        // come out as '?', one cell each, and the columns stay aligned.
        out += byte < 0x20 ? '?' : static_cast<char>(byte);
        // A byte that does not decode is stepped over alone, which keeps the loop moving.
        i += len > 0 ? len : 1;
    }
    return out;
}

void draw_reconcile_frame(const ScreenView& v) {
    clear_screen(CLEAR_WHOLE_SCREEN);
    for (int line = 1; line <= LAST_REGISTER_LINE + 1; ++line) write_at(line, 1, frame_row(line));
    // Seventeen cells from column 3 end at 19, just before the divider at 20.
    std::string name = screen_text(base_name(v.statement->path), 17);
    write_at(2, 3, name);
}

void draw_reconcile_figures(const ScreenView& v) {
    const Pairing& p = *v.pairing;
    // The cursor is put back at the end, so the figures can be refreshed without moving it off the
    // current line.
    TextPosition saved = get_text_position();
    std::string figures[] = {figure_text(p.has_ending, p.ending, "  not given"),
                             figure_text(true, p.balance_accepted, ""),
                             figure_text(p.has_ending, pairing_difference(p), "    unknown")};
    for (size_t k = 0; k < 3; ++k) {
        std::string text = figures[k];
        text.resize(12, ' ');
        write_at(2, FIGURE_COLUMNS[k] - (figures[k].size() > 11 ? 1 : 0), text);
    }
    set_text_position(saved.row, saved.col);
}

std::string list_line_text(const ScreenView& v, size_t line) {
    const Pairing& p = *v.pairing;
    if (line < p.lines.size()) return item_row(v, p.lines[line]);
    // Must come before the heading test: with no outstanding rows outstanding_heading equals
    // list_length, and the first blank line would be drawn as a heading.
    if (line >= list_length(p)) return empty_row();
    if (line == outstanding_heading(p)) return heading_row(p);
    return outstanding_row(v, p.outstanding[line - p.lines.size() - 1]);
}

void draw_list_line(const ScreenView& v, size_t line) {
    // Lines off the page are skipped, which also keeps the unsigned line - v.top below from
    // wrapping.
    if (line < v.top || line >= v.top + static_cast<size_t>(visible_rows())) return;
    int screen_line = FIRST_REGISTER_LINE + static_cast<int>(line - v.top);
    std::string text = list_line_text(v, line);
    set_text_position(screen_line, AREA_LEFT);
    // The second test keeps an empty row from being highlighted when the list is empty.
    if (line == v.current && line < list_length(*v.pairing))
        write_highlighted(text.c_str());
    else
        write_text(text.c_str());
}

void draw_list_page(const ScreenView& v, size_t from) {
    // Runs to the bottom of the page even past the end of the list, where the lines come out as
    // empty rows and wipe what stood there.
    for (size_t k = std::max(from, v.top); k < v.top + static_cast<size_t>(visible_rows()); ++k)
        draw_list_line(v, k);
}

void draw_hint(const ScreenView& v) {
    char buf[160];
    hint_for(v, buf, sizeof buf);
    // Cuts the hint to the cells blanked on the prompt row. buf must stay larger than SCREEN_COLS
    // for this write.
    buf[SCREEN_COLS - 1] = '\0';
    blank_prompt_row(1, SCREEN_COLS - 1);
    write_on_prompt_row(1, buf);
    // v.current must be on the page; unlike draw_list_line, nothing here checks it.
    int line = FIRST_REGISTER_LINE + static_cast<int>(v.current - v.top);
    set_text_position(line, ACCEPT_COLUMN);
}
