// Drawing the reconcile screen: the register's frame with the statement's
// figures, one line per statement item, then the outstanding rows.
#pragma once
#include <cstddef>
#include <string>

#include "reconcile_screen/pairing.h"

// What the screen shows, as the drawing reads it.
struct ScreenView {
    const AccountSeries* series;
    const Statement* statement;
    const Pairing* pairing;
    size_t top;      // the list line on the first register line
    size_t current;  // the highlighted list line
};

// The list: the items, then (when there are any) a heading line and the
// outstanding rows.
size_t list_length(const Pairing& p);
// The list line that heads the outstanding rows (list_length when none).
size_t outstanding_heading(const Pairing& p);

// Text from a file as the grid shows it: code page 437 glyphs for the
// characters that have one, '?' for control bytes and the rest.
std::string screen_text(const std::string& utf8, size_t width);

// The frame, its heads and the statement's name, on a blank screen.
void draw_reconcile_frame(const ScreenView& v);
// The three figures of the header: ending balance, balance, difference.
void draw_reconcile_figures(const ScreenView& v);
// List line `line` on its register line (it must be on the page), in the
// highlight colours when it is the current one.
void draw_list_line(const ScreenView& v, size_t line);
// Every register line of the page from `from` on.
void draw_list_page(const ScreenView& v, size_t from = 0);
// The hint for the highlighted line on the prompt line, and the cursor on
// the line's mark.
void draw_hint(const ScreenView& v);
// The 78 cells of a list line, for tests.
std::string list_line_text(const ScreenView& v, size_t line);
