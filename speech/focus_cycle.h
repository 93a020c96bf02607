#pragma once
// Which part of the main window has the keyboard: F6 and Shift+F6 go round the regions, skipping
// those that are hidden or empty; Escape goes back to the input line. The window layer tells it what
// is shown and moves the toolkit's focus to whatever it answers.

#include <array>
#include <cstddef>

enum class focus_region {
    input_line,
    scrollback,
    game_tabs,
    star_map,
    scanner_list,  // the spoken scanner: what is around the ship, nearest first
    action_buttons,
    answer_panel,  // the answer of an action button or a scan, beside the buttons
    control_change,
    channel_tabs,
};

class focus_cycle {
  public:
    static constexpr size_t region_count = 9;

    focus_cycle();

    focus_region current() const { return current_; }
    // F6, Shift+F6 and Escape: the region that has the keyboard now.
    focus_region next();
    focus_region previous();
    focus_region escape();
    // The player put the keyboard somewhere by other means (a click): the cycle goes on from there.
    // A region that cannot take it is refused (false).
    bool focus(focus_region region);
    // Whether a region is shown and has something to reach. The input line always can. When the
    // current region stops being available the keyboard goes back to the input line: true then, and
    // the caller moves it.
    bool set_available(focus_region region, bool available);
    bool available(focus_region region) const { return available_[index(region)]; }

    // The region's name, as announced.
    static const char* name(focus_region region);

  private:
    static size_t index(focus_region region) { return static_cast<size_t>(region); }
    focus_region step(int direction);

    std::array<bool, region_count> available_{};
    focus_region current_ = focus_region::input_line;
};
