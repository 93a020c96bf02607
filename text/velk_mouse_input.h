// The mouse in the scrollback's terms: one event as the control's single mouse handler sees it, and
// the point of text (row and byte offset in it) that a position lands on.
#pragma once

#include <cstdint>

struct velk_text_point {
    int64_t row = 0;
    int64_t offset = 0;
    bool operator==(const velk_text_point&) const = default;
};

struct velk_mouse_input {
    enum kind_t { move, left_down, left_up, middle_down, middle_dclick, right_down, right_up, wheel };
    kind_t kind = move;
    int x = 0;
    int y = 0;
    bool left_held = false;
    bool middle_held = false;
    bool right_held = false;
    int wheel_notches = 0;  // positive: rolled away from the user
};
