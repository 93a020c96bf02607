/*
 * Holds which region has the keyboard and which regions are available. The constructor marks the
 * input line available, and set_available never clears it. next and previous walk the enum order
 * with wrap-around and land on the next available region. focus and escape set the region
 * directly.
 */
#include "speech/focus_cycle.h"

focus_cycle::focus_cycle() {
    available_[index(focus_region::input_line)] = true;
}

focus_region focus_cycle::step(int direction) {
    size_t at = index(current_);
    for (size_t tried = 0; tried < region_count; ++tried) {
        // Adding region_count - 1 before the modulo steps backwards without size_t underflow: from
        // input_line (0), Shift+F6 tries 8, channel_tabs.
        at = direction > 0 ? (at + 1) % region_count : (at + region_count - 1) % region_count;
        if (available_[at]) {
            current_ = static_cast<focus_region>(at);
            break;
        }
    }
    // The walk returns to its starting region after region_count tries, so when only the input
    // line is available F6 keeps it there.
    return current_;
}

focus_region focus_cycle::next() {
    return step(1);
}
focus_region focus_cycle::previous() {
    return step(-1);
}

focus_region focus_cycle::escape() {
    current_ = focus_region::input_line;
    return current_;
}

bool focus_cycle::focus(focus_region region) {
    if (!available_[index(region)])
        return false;
    current_ = region;
    return true;
}

bool focus_cycle::set_available(focus_region region, bool available) {
    if (region == focus_region::input_line)
        return false;
    available_[index(region)] = available;
    if (!available && current_ == region) {
        current_ = focus_region::input_line;
        return true;
    }
    return false;
}

const char* focus_cycle::name(focus_region region) {
    switch (region) {
        case focus_region::input_line:
            return "Input line";
        case focus_region::scrollback:
            return "Game text";
        case focus_region::game_tabs:
            return "Game tabs";
        case focus_region::star_map:
            return "Star map";
        case focus_region::scanner_list:
            return "Scanner";
        case focus_region::action_buttons:
            return "Action buttons";
        case focus_region::answer_panel:
            return "Answer";
        case focus_region::control_change:
            return "Control change";
        case focus_region::channel_tabs:
            return "Channel tabs";
    }
    return "";
}
