#include "reconcile_screen/reconcile_screen.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "console/console.h"
#include "console/exit_status.h"
#include "files/account_file.h"
#include "files/account_lock.h"
#include "files/transaction.h"
#include "menus/help_pages.h"
#include "print/printer_cups.h"
#include "prompt/prompts.h"
#include "reconcile/add_rows.h"
#include "reconcile/mark_rows.h"
#include "reconcile/reconcile_command.h"
#include "reconcile/report.h"
#include "reconcile_screen/pairing.h"
#include "reconcile_screen/screen_draw.h"
#include "register/money.h"
#include "reports/report.h"
#include "screen/layout.h"
#include "screen/screen.h"

namespace {

constexpr int PROMPT_WIDTH = SCREEN_COLS - 1;
constexpr size_t PAGE = LAST_REGISTER_LINE - FIRST_REGISTER_LINE + 1;

const char* const HELP_PAGE =
    "Reconcile: the statement's items in date order, each beside the register row\n"
    "           it pairs with; below them the rows still outstanding.\n"
    "Marks:     P proposed pair       M matched, marked in an earlier save\n"
    "           D amount differs      N not in the register\n"
    "           B only a row marked before has the amount    W pending at the bank\n"
    "           R outstanding: in the register, not on the statement\n"
    "           X accepted: marked when saved    O marked in an earlier save\n"
    "Figures:   End is the statement's ending balance, Bal the register's balance\n"
    "           with what is accepted, Dif the ending balance less Bal.\n"
    "Moving:    Up, Down, PgUp, PgDn, Home and End move the highlight.\n"
    "Space:     Accepts the highlighted pair, or takes it back.\n"
    "Enter:     Pairs the item with its next row, where more than one fits.\n"
    "A:         Adds an item the register does not have, and accepts it.\n"
    "Escape:    The menu: (1) Save marks what is accepted and adds what was\n"
    "           added, all at once; (2) Quit without saving; (3) Print this\n"
    "           reconciliation.  Nothing is written until you save.\n"
    "?:         This help.  Press any key to go back.";

const char MENU_LINE[] =
    "Choose:  (1) Save  (2) Quit without saving  (3) Print this reconciliation";

struct Session {
    AccountSeries* series;
    Statement* statement;
    Pairing pairing;
    ScreenView view;
};

Session session;

void rebuild(Session& s) {
    Reconciliation matched;
    reconcile_statement(*s.series, *s.statement, matched);
    build_pairing(*s.series, *s.statement, matched, s.pairing);
    s.view = ScreenView{s.series, s.statement, &s.pairing, 0, 0};
}

void draw_all(Session& s) {
    draw_reconcile_frame(s.view);
    draw_reconcile_figures(s.view);
    draw_list_page(s.view);
    draw_hint(s.view);
}

// A notice on the prompt line, answered with any key; control bytes as '?'.
void tell(const std::string& text) {
    static char line[PROMPT_WIDTH + 1];
    std::snprintf(line, sizeof line, "%s", text.c_str());
    for (char* c = line; *c; ++c)
        if (static_cast<unsigned char>(*c) < 32) *c = '?';
    ask_prompt(PromptLine{line, nullptr, false, PROMPT_WIDTH, nullptr});
}

// "  Not saved: <why>.  Press any key." cut to the line, the key's words kept.
std::string notice(const std::string& head, std::string why) {
    while (!why.empty() && (why.back() == '\n' || why.back() == '.')) why.pop_back();
    while (!why.empty() && why.front() == '\n') why.erase(0, 1);
    std::string tail = ".  Press any key.";
    size_t room = PROMPT_WIDTH - head.size() - tail.size();
    if (why.size() > room) {
        why = why.substr(0, room);
        tail = "...  Press any key.";
        why.resize(PROMPT_WIDTH - head.size() - tail.size());
    }
    return head + why + tail;
}

// Whether a save changed the files: the same files, rows and marks.
bool same_rows(const AccountSeries& a, const AccountSeries& b) {
    if (a.files.size() != b.files.size()) return false;
    for (size_t f = 0; f < a.files.size(); ++f) {
        const SeriesFile& x = a.files[f];
        const SeriesFile& y = b.files[f];
        if (x.name != y.name || x.last_row != y.last_row) return false;
        for (int r = 0; r <= x.last_row; ++r)
            if (x.data.slots[r].mark != y.data.slots[r].mark) return false;
    }
    return true;
}

// What was saved stays on the screen as saved, each pair as it was
// accepted (the matcher would propose afresh); the number of rows marked.
int show_saved(Session& s, AccountSeries now, const AddPlan& plan) {
    *s.series = std::move(now);
    int marked = 0;
    size_t next_added = 0;
    for (PairLine& l : s.pairing.lines) {
        if (!l.accepted) continue;
        if (l.added && next_added < plan.rows.size()) {
            const AddedRow& added = plan.rows[next_added++];
            for (size_t f = 0; f < s.series->files.size(); ++f)
                if (s.series->files[f].name == added.file)
                    l.candidates.assign(1, RowRef{static_cast<int>(f), added.row});
            l.chosen = l.candidates.empty() ? -1 : 0;
            l.added = false;
        }
        l.kind = MATCHED_MARKED;
        l.accepted = false;
        ++marked;
    }
    const SeriesFile& last = s.series->files.back();
    s.pairing.balance_now = last.data.slots[std::max(0, last.last_row)].balance;
    s.pairing.changed = false;
    refresh_pairing(*s.series, *s.statement, s.pairing);
    draw_reconcile_figures(s.view);
    draw_list_page(s.view);
    return marked;
}

// Saves what is accepted and added, as --mark and --add would, under the
// lock the run holds, as one change. Whatever came of it, the screen goes
// on with the series on disk.
void save(Session& s) {
    Reconciliation accepted;
    accepted_reconciliation(*s.series, *s.statement, s.pairing, accepted);
    std::vector<StatementItem> adds = items_added(*s.statement, s.pairing);
    // Marking alone leaves the balance without the rows to be added.
    for (const StatementItem& item : adds)
        accepted.balance_after = money_difference(accepted.balance_after, item.amount);
    std::string done, error;
    int result = 0;
    AddPlan plan;
    if (adds.empty()) {
        result = mark_matched_rows(*s.series, accepted, done, error);
    } else {
        MarkedFiles marked{{}, 0};
        std::string mark_done;
        result = mark_matched_rows(*s.series, accepted, mark_done, error, &marked);
        if (result == 0) result = plan_added_rows(*s.series, adds, true, marked, plan, error);
        if (result == 0) result = add_statement_rows(*s.series, adds, true, marked, done, error);
    }
    // A save cut short between its renames is finished now, as the next
    // start would: the lock is ours.
    if (result != 0) recover_interrupted_saves();
    AccountSeries now;
    std::string read_error;
    if (read_account_series(".", now, read_error) != 0)
        fatal_exit(EXIT_CANNOT_SAVE, "\n\n%s", read_error.c_str());
    now.dir = s.series->dir;
    bool written = !same_rows(*s.series, now);
    if (written) {
        int marked = show_saved(s, std::move(now), plan);
        if (result == 0) {
            done =
                "Saved: " + std::to_string(marked) + (marked == 1 ? " row" : " rows") + " marked";
            if (!plan.rows.empty())
                done += ", " + std::to_string(plan.rows.size()) + " of them added";
        }
    }
    if (result != 0)
        tell(notice(written ? "  " : "  Not saved: ", error));
    else if (written)
        tell(notice("  ", done));
    else
        tell("  Nothing to save: no pair is accepted.  Press any key.");
    draw_hint(s.view);
}

void print(Session& s) {
    Reconciliation accepted;
    accepted_reconciliation(*s.series, *s.statement, s.pairing, accepted);
    std::string text = format_reconcile_report(*s.series, *s.statement, accepted);
    print_text_report(text.c_str());
    draw_hint(s.view);
}

// The status of the files as they are: the pairs saved, none of those
// only accepted or added on the screen.
int saved_status(const Session& s) {
    Pairing as_saved = s.pairing;
    for (PairLine& l : as_saved.lines) {
        l.accepted = false;
        l.added = false;
    }
    refresh_pairing(*s.series, *s.statement, as_saved);
    Reconciliation r;
    accepted_reconciliation(*s.series, *s.statement, as_saved, r);
    return r.status;
}

[[noreturn]] void quit(Session& s) {
    clear_screen(CLEAR_WHOLE_SCREEN);
    end_process(saved_status(s));
}

// The one-line menu; Escape, Enter and 0 leave it.
void escape_menu(Session& s) {
    TextPosition at = get_text_position();
    blank_prompt_row(1, PROMPT_WIDTH);
    write_on_prompt_row(1, MENU_LINE);
    for (;;) {
        int key = read_key();
        if (key == 0) {
            read_key();
            continue;
        }
        if (key >= 'A' && key <= 'Z') key = key - 'A' + 'a';
        if (key == '0' || key == CODE_ENTER || key == CODE_ESCAPE) break;
        if (key == '1' || key == 's') {
            blank_prompt_row(1, PROMPT_WIDTH);
            set_text_position(at.row, at.col);
            save(s);
            return;
        }
        if (key == '2' || key == 'q') {
            blank_prompt_row(1, PROMPT_WIDTH);
            if (!s.pairing.changed || ask_are_you_sure() == 'y') quit(s);
            break;
        }
        if (key == '3' || key == 'p') {
            blank_prompt_row(1, PROMPT_WIDTH);
            set_text_position(at.row, at.col);
            print(s);
            return;
        }
    }
    set_text_position(at.row, at.col);
    draw_hint(s.view);
}

void show_help(Session& s) {
    set_text_window(FIRST_REGISTER_LINE, AREA_LEFT, LAST_REGISTER_LINE, AREA_RIGHT);
    clear_screen(CLEAR_WINDOW);
    write_text(HELP_PAGE);
    set_text_window(1, 1, SCREEN_ROWS, SCREEN_COLS);
    blank_prompt_row(1, PROMPT_WIDTH);
    wait_for_key();
    draw_list_page(s.view);
    draw_hint(s.view);
}

// Up and Down: the highlight one line on; two lines redrawn, or the page
// scrolled by one and the line that comes in drawn.
void step_to(Session& s, size_t to) {
    ScreenView& v = s.view;
    size_t old = v.current;
    v.current = to;
    draw_list_line(v, old);
    if (to < v.top || to >= v.top + PAGE) {
        bool up = to < v.top;
        v.top = up ? to : v.top + 1;
        scroll_rectangle(up ? SCROLL_DOWN : SCROLL_UP, FIRST_REGISTER_LINE, AREA_LEFT,
                         LAST_REGISTER_LINE, AREA_RIGHT, 1, 0);
    }
    draw_list_line(v, to);
    draw_hint(v);
}

// PgUp, PgDn, Home, End: a new page with the highlight on it, as far as the
// list goes; the page is drawn only when it moved.
void page_to(Session& s, size_t top, size_t current) {
    ScreenView& v = s.view;
    size_t length = list_length(s.pairing);
    size_t last_top = length > PAGE ? length - PAGE : 0;
    top = std::min(top, last_top);
    current = std::min(current, length - 1);
    if (top == v.top && current == v.current) return;
    size_t old = v.current;
    bool moved = top != v.top;
    v.top = top;
    v.current = current;
    if (moved) {
        draw_list_page(v);
    } else {
        draw_list_line(v, old);
        draw_list_line(v, current);
    }
    draw_hint(v);
}

void movement(Session& s, int scan) {
    const ScreenView& v = s.view;
    size_t length = list_length(s.pairing);
    if (length == 0) return;
    switch (scan) {
        case SCAN_UP:
            if (v.current > 0) step_to(s, v.current - 1);
            break;
        case SCAN_DOWN:
            if (v.current + 1 < length) step_to(s, v.current + 1);
            break;
        case SCAN_PGUP:
            // The highlight keeps its place on the page; on the first page it
            // goes to the first line.
            if (v.top == 0)
                page_to(s, 0, 0);
            else
                page_to(s, v.top > PAGE ? v.top - PAGE : 0,
                        v.current > PAGE ? v.current - PAGE : 0);
            break;
        case SCAN_PGDN:
            if (v.top + PAGE >= length || v.top == (length > PAGE ? length - PAGE : 0))
                page_to(s, v.top, length - 1);
            else
                page_to(s, v.top + PAGE, v.current + PAGE);
            break;
        case SCAN_HOME:
            page_to(s, 0, 0);
            break;
        case SCAN_END:
            page_to(s, length - 1, length - 1);
            break;
        default:
            break;
    }
}

// After a change of the highlighted item: its line, the figures, and where
// the outstanding rows changed (Enter), the lines from the heading on.
void after_change(Session& s, bool outstanding_changed) {
    draw_list_line(s.view, s.view.current);
    draw_reconcile_figures(s.view);
    if (outstanding_changed) draw_list_page(s.view, s.pairing.lines.size());
    draw_hint(s.view);
}

}  // namespace

void reconcile_screen_start(AccountSeries& series, Statement& statement) {
    // A write beyond a file-size limit fails the save; it must not end the run.
    std::signal(SIGXFSZ, SIG_IGN);
    Session& s = session;
    s.series = &series;
    s.statement = &statement;
    rebuild(s);
    draw_all(s);
}

void reconcile_screen_key(int key) {
    Session& s = session;
    size_t current = s.view.current;
    bool on_item = current < s.pairing.lines.size();
    if (key == 0) {
        movement(s, read_key());
    } else if (key == ' ' && on_item) {
        if (toggle_accepted(*s.series, *s.statement, s.pairing, current)) after_change(s, false);
    } else if (key == CODE_ENTER && on_item) {
        if (next_candidate(*s.series, *s.statement, s.pairing, current)) after_change(s, true);
    } else if ((key == 'a' || key == 'A') && on_item) {
        if (add_line(*s.series, *s.statement, s.pairing, current)) after_change(s, false);
    } else if (key == CODE_ESCAPE) {
        escape_menu(s);
    } else if (key == '?') {
        show_help(s);
    }
}

void reconcile_screen_loop(AccountSeries& series, Statement& statement) {
    reconcile_screen_start(series, statement);
    for (;;) reconcile_screen_key(read_key());
}

int run_reconcile_screen(AccountSeries& series, Statement& statement) {
    if (!console_start_terminal()) return EXIT_REFUSED;
    printer_use_cups();
    reconcile_screen_loop(series, statement);
}

int reconcile_with_screen(int argc, char** argv) {
    reconcile_screen_hook = run_reconcile_screen;
    return reconcile_command(argc, argv);
}
