/*
 * Checks focus_cycle, which moves the keyboard focus among screen regions. set_available shows or
 * hides a region; next and previous step through the shown regions in one fixed order, with the
 * input line closing each round; escape returns to the input line; and hiding the focused region
 * hands the focus back to the input line.
 */
#include "speech/focus_cycle.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using region = focus_region;

TEST(focus_cycle, f6_goes_round_the_available_regions) {
    struct cycle_case {
        const char* name;
        std::vector<region> available;
        std::vector<region> forward;   // regions after each F6 from the input line
        std::vector<region> backward;  // after each Shift+F6 from the input line
    };
    // The order holds whichever regions are shown, and the star map sits between the game tabs and
    // the action buttons.
    const cycle_case cases[] = {
        {"everything shown",
         {region::scrollback, region::game_tabs, region::action_buttons, region::control_change,
          region::channel_tabs},
         {region::scrollback, region::game_tabs, region::action_buttons, region::control_change,
          region::channel_tabs, region::input_line},
         {region::channel_tabs, region::control_change, region::action_buttons, region::game_tabs,
          region::scrollback, region::input_line}},
        {"no channel window, no buttons",
         {region::scrollback, region::game_tabs},
         {region::scrollback, region::game_tabs, region::input_line},
         {region::game_tabs, region::scrollback, region::input_line}},
        {"a star map shown between the tabs and the buttons",
         {region::game_tabs, region::star_map, region::action_buttons},
         {region::game_tabs, region::star_map, region::action_buttons, region::input_line},
         {region::action_buttons, region::star_map, region::game_tabs, region::input_line}},
        {"only the input line", {}, {region::input_line, region::input_line}, {region::input_line}},
    };
    // Each case starts from a fresh cycle on the input line, and escape puts it back there before
    // the backward run.
    for (const cycle_case& c : cases) {
        SCOPED_TRACE(c.name);
        focus_cycle cycle;
        for (region r : c.available) cycle.set_available(r, true);
        for (region expected : c.forward) EXPECT_EQ(cycle.next(), expected);
        cycle.escape();
        for (region expected : c.backward) EXPECT_EQ(cycle.previous(), expected);
    }
}

TEST(focus_cycle, escape_returns_to_the_input_line) {
    focus_cycle cycle;
    cycle.set_available(region::scrollback, true);
    cycle.set_available(region::action_buttons, true);
    cycle.next();
    // The first next gave scrollback; after escape, next starts the round again from scrollback.
    EXPECT_EQ(cycle.next(), region::action_buttons);
    EXPECT_EQ(cycle.escape(), region::input_line);
    EXPECT_EQ(cycle.next(), region::scrollback);
}

TEST(focus_cycle, a_region_hidden_while_focused_gives_the_keyboard_back) {
    focus_cycle cycle;
    cycle.set_available(region::channel_tabs, true);
    cycle.set_available(region::game_tabs, true);
    EXPECT_TRUE(cycle.focus(region::channel_tabs));
    // Hiding a region that is not focused returns false; hiding the focused one returns true and
    // moves the focus to the input line.
    EXPECT_FALSE(cycle.set_available(region::game_tabs, false));
    EXPECT_TRUE(cycle.set_available(region::channel_tabs, false));
    EXPECT_EQ(cycle.current(), region::input_line);
    EXPECT_FALSE(cycle.focus(region::channel_tabs));
    // The input line cannot be hidden, so it always stays available.
    EXPECT_FALSE(cycle.set_available(region::input_line, false));
    EXPECT_TRUE(cycle.available(region::input_line));
}

}  // namespace
