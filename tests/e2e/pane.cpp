#include "pane.h"

#include <chrono>
#include <sstream>
#include <thread>

std::vector<std::string> pane(TmuxSession& s) {
    std::vector<std::string> rows;
    std::istringstream in(tmux_capture(s));
    for (std::string line; std::getline(in, line);) {
        std::string row;
        for (unsigned char c : line) {
            if (c < 0x80) {
                row += static_cast<char>(c);
            } else if ((c & 0xC0) != 0x80) {
                row += '#';
            }
        }
        row.resize(80, ' ');
        rows.push_back(row);
    }
    rows.resize(25, std::string(80, ' '));
    return rows;
}

std::string at(TmuxSession& s, int row, int col, int width) {
    return pane(s)[static_cast<size_t>(row - 1)].substr(static_cast<size_t>(col - 1),
                                                        static_cast<size_t>(width));
}

::testing::AssertionResult shows(TmuxSession& s, int row, int col, const std::string& text) {
    int width = static_cast<int>(text.size());
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (at(s, row, col, width) != text) {
        if (std::chrono::steady_clock::now() > end)
            return ::testing::AssertionFailure()
                   << "row " << row << " col " << col << " reads \"" << at(s, row, col, width)
                   << "\", not \"" << text << "\"\n"
                   << tmux_capture(s);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return ::testing::AssertionSuccess();
}

void answer(TmuxSession& s, const std::string& question, const std::string& key) {
    ASSERT_TRUE(tmux_wait_for(s, question)) << tmux_capture(s);
    tmux_send_keys(s, {key});
    ASSERT_TRUE(tmux_wait_gone(s, question)) << tmux_capture(s);
}
