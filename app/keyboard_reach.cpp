#include "app/keyboard_reach.h"

#include <algorithm>

#include "displays/spoken_scanner.h"

namespace {

bool button_region(focus_region region) {
    return region == focus_region::game_tabs || region == focus_region::action_buttons ||
           region == focus_region::control_change || region == focus_region::channel_tabs;
}

}  // namespace

bool keyboard_reach::key(const reach_keypress& press) {
    if (press.key == reach_key::f6 && !press.ctrl && !press.alt) {
        refresh_availability();
        enter_region(press.shift ? cycle_.previous() : cycle_.next());
        return true;
    }
    if (press.ctrl && press.alt && !press.shift && (press.key == reach_key::up || press.key == reach_key::down)) {
        // From anywhere in the window: the divider is no region of its own.
        port_.speak(port_.step_divider(press.key == reach_key::up ? -1 : 1));
        return true;
    }
    if (press.alt && !press.ctrl && review_key(press))
        return true;
    if (press.key == reach_key::escape && (cycle_.current() != focus_region::input_line || outlined_)) {
        back_to_input_line();
        port_.speak(focus_cycle::name(focus_region::input_line));
        return true;
    }
    if (cycle_.current() == focus_region::input_line)
        return false;
    if (region_gone(cycle_.current())) {
        // The region went away under the keyboard (the buttons of another situation, a map closed):
        // the key is the input line's again.
        back_to_input_line();
        return false;
    }
    const bool zoom_key = press.key == reach_key::plus || press.key == reach_key::minus;
    if (press.printable && !press.ctrl && !press.alt &&
        !(zoom_key && cycle_.current() == focus_region::star_map)) {
        // Typing goes to the input line, whatever part of the window has the keyboard.
        back_to_input_line();
        return false;
    }
    return region_key(press);
}

void keyboard_reach::back_to_input_line() {
    const focus_region was = cycle_.current();
    cycle_.escape();
    if (was != focus_region::input_line)
        port_.show_focus(focus_region::input_line, 0);
    clear_outline();
    review_.reset();
    channel_review_.reset();
    answer_review_.reset();
}

void keyboard_reach::clear_outline() {
    if (outlined_) {
        outlined_ = false;
        port_.outline_line(outlined_text_, false, 0);
    }
}

void keyboard_reach::jump_to(focus_region region) {
    refresh_availability();
    if (!cycle_.focus(region)) {
        port_.speak(std::string(focus_cycle::name(region)) + " not available");
        return;
    }
    enter_region(region);
}

// The answer panel sits in the game tabs' first tab; it is worth a stop once an answer came. The
// scanner's list is one while it is seen from somewhere, even when nothing is known around.
bool keyboard_reach::region_available(focus_region region) {
    if (region == focus_region::scanner_list)
        return scanner_ != nullptr && scanner_->observer().where != scanner_observer::space::nowhere;
    if (region == focus_region::answer_panel)
        return answer_ != nullptr && answer_->line_count() > 0 && port_.region_available(focus_region::game_tabs);
    return port_.region_available(region);
}

review_text keyboard_reach::active_text() const {
    return has_channel_text_ && cycle_.current() == focus_region::channel_tabs ? review_text::channel
                                                                               : review_text::game;
}

void keyboard_reach::review_match(review_text text, size_t index, size_t offset, const std::string& outcome) {
    review_cursor& cursor = text == review_text::channel ? channel_review_ : review_;
    const std::string line = cursor.move_to(index, offset);
    if (outlined_ && outlined_text_ != text)
        clear_outline();
    outlined_ = true;
    outlined_text_ = text;
    outlined_index_ = cursor.line_index();
    port_.outline_line(text, true, outlined_index_);
    port_.speak(outcome.empty() ? line : outcome + ". " + line);
}

void keyboard_reach::channel_changed() {
    if (outlined_ && outlined_text_ == review_text::channel)
        clear_outline();
    channel_review_.reset();
}

bool keyboard_reach::region_gone(focus_region region) {
    if (region == focus_region::input_line)
        return false;
    if (!region_available(region))
        return true;
    return button_region(region) && port_.item_count(region) == 0;
}

void keyboard_reach::tick() {
    const focus_region region = cycle_.current();
    if (region_gone(region)) {
        back_to_input_line();
        port_.speak(std::string(focus_cycle::name(region)) + " gone. " +
                    focus_cycle::name(focus_region::input_line));
        return;
    }
    review_cursor& outlined = outlined_text_ == review_text::channel ? channel_review_ : review_;
    if (outlined_ && outlined.following() && outlined.line_index() != outlined_index_) {
        outlined_index_ = outlined.line_index();
        port_.outline_line(outlined_text_, true, outlined_index_);
    }
}

void keyboard_reach::focus_again() {
    const focus_region region = cycle_.current();
    if (region == focus_region::input_line)
        return;
    if (button_region(region)) {
        announce_item();
        return;
    }
    port_.show_focus(region, 0);
    port_.speak(focus_cycle::name(region));
}

void keyboard_reach::refresh_availability() {
    for (size_t i = 1; i < focus_cycle::region_count; ++i) {
        const focus_region region = static_cast<focus_region>(i);
        bool available = region_available(region);
        if (button_region(region))
            available = available && port_.item_count(region) > 0;
        cycle_.set_available(region, available);
    }
}

void keyboard_reach::enter_region(focus_region region) {
    port_.show_focus(region, 0);  // clears the last region's marks
    if (region != focus_region::scrollback && outlined_) {
        // One orange mark at a time: the outline goes with the keyboard. Round to the input line the
        // review ends, as with Escape; elsewhere the review keys take it up where it was.
        clear_outline();
        if (region == focus_region::input_line)
            review_.reset();
    }
    if (region == focus_region::channel_tabs)
        channel_review_.reset();  // the newest line of the tab in view first
    std::string spoken = focus_cycle::name(region);
    if (button_region(region)) {
        const size_t count = port_.item_count(region);
        size_t& at = items_[size_t(region)];
        if (at >= count)
            at = 0;
        port_.show_focus(region, at);
        spoken += ": " + port_.item_label(region, at) + ", " + std::to_string(at + 1) + " of " +
                  std::to_string(count);
    }
    if (region == focus_region::scrollback) {
        // The region's name and the newest line in one answer, so that neither cuts the other off.
        review_.follow_newest();
        show_review(spoken + ": " + review_.current_line());
        return;
    }
    if (region == focus_region::answer_panel) {
        // An answer is read from its beginning, in one answer with the name: a second request would
        // cut the first off.
        answer_review_.reset();
        port_.speak(spoken + ": " + answer_review_.first_line());
        return;
    }
    if (region == focus_region::star_map)
        // Where the cell cursor is (on the ship's cell when nothing was selected), then how to move it.
        spoken += ": " + port_.star_map_move(0, 0) + ". Arrows move, Enter sets a course, plus and minus zoom";
    if (region == focus_region::scanner_list && scanner_)
        spoken += ": " + scanner_->current();
    port_.speak(spoken);
}

void keyboard_reach::move_item(int step) {
    const focus_region region = cycle_.current();
    const size_t count = port_.item_count(region);
    if (count == 0)
        return;
    size_t& at = items_[size_t(region)];
    if (at >= count)
        at = count - 1;
    at = step > 0 ? (at + 1) % count : (at + count - 1) % count;
    announce_item();
}

void keyboard_reach::announce_item() {
    const focus_region region = cycle_.current();
    const size_t count = port_.item_count(region);
    size_t& at = items_[size_t(region)];
    if (count == 0)
        return;
    if (at >= count)
        at = count - 1;
    port_.show_focus(region, at);
    port_.speak(port_.item_label(region, at) + ", " + std::to_string(at + 1) + " of " +
                std::to_string(count));
}

void keyboard_reach::show_review(const std::string& spoken) {
    const review_text text = active_text();
    review_cursor& review = active_review();
    // The answer panel has no outline of its own: only the game text and the channel text draw one.
    if (cycle_.current() != focus_region::answer_panel && review.placed()) {
        if (outlined_ && outlined_text_ != text)
            clear_outline();
        outlined_ = true;
        outlined_text_ = text;
        outlined_index_ = review.line_index();
        port_.outline_line(text, true, outlined_index_);
    }
    port_.speak(spoken);
}

bool keyboard_reach::review_key(const reach_keypress& press) {
    std::string spoken;
    review_cursor& cursor = active_review();
    switch (press.key) {
        case reach_key::up:
        case reach_key::down:
            if (press.shift)
                return false;
            spoken = press.key == reach_key::up ? cursor.line_up() : cursor.line_down();
            break;
        case reach_key::home:
        case reach_key::end:
            if (press.shift)
                return false;
            spoken = press.key == reach_key::home ? cursor.first_line() : cursor.last_line();
            break;
        case reach_key::left:
            spoken = press.shift ? cursor.character_left() : cursor.word_left();
            break;
        case reach_key::right:
            spoken = press.shift ? cursor.character_right() : cursor.word_right();
            break;
        case reach_key::del:
            if (!press.shift)
                return false;
            spoken = cursor.where_am_i();
            break;
        case reach_key::insert:
            if (press.shift)
                return false;
            port_.put_in_input_line(cursor.copy_line());
            back_to_input_line();
            port_.speak("Copied to the input line");
            return true;
        default:
            return false;
    }
    show_review(spoken);
    return true;
}

bool keyboard_reach::region_key(const reach_keypress& press) {
    const focus_region region = cycle_.current();
    if (press.ctrl || press.alt)
        return false;
    if (region == focus_region::scrollback || region == focus_region::answer_panel) {
        // The plain keys read the text here as the review keys do anywhere.
        reach_keypress review = press;
        review.alt = true;
        if (press.key == reach_key::enter || press.key == reach_key::space) {
            show_review(active_review().current_line());
            return true;
        }
        return review_key(review);
    }
    if (region == focus_region::scanner_list)
        return scanner_key(press);
    if (region == focus_region::star_map) {
        switch (press.key) {
            case reach_key::up:
                port_.speak(port_.star_map_move(0, 1));
                return true;
            case reach_key::down:
                port_.speak(port_.star_map_move(0, -1));
                return true;
            case reach_key::left:
                port_.speak(port_.star_map_move(-1, 0));
                return true;
            case reach_key::right:
                port_.speak(port_.star_map_move(1, 0));
                return true;
            case reach_key::enter:
            case reach_key::space:
                port_.speak(port_.star_map_course());
                return true;
            case reach_key::plus:
                port_.speak(port_.star_map_zoom(1));
                return true;
            case reach_key::minus:
                port_.speak(port_.star_map_zoom(-1));
                return true;
            default:
                return false;
        }
    }
    switch (press.key) {
        case reach_key::up:
        case reach_key::left:
            move_item(-1);
            return true;
        case reach_key::down:
        case reach_key::right:
            move_item(1);
            return true;
        case reach_key::home:
            items_[size_t(region)] = 0;
            announce_item();
            return true;
        case reach_key::end:
            items_[size_t(region)] = port_.item_count(region);
            announce_item();
            return true;
        case reach_key::enter:
        case reach_key::space: {
            const size_t count = port_.item_count(region);
            size_t at = items_[size_t(region)];
            if (count == 0)
                return true;
            if (at >= count)
                at = items_[size_t(region)] = count - 1;
            const std::string label = port_.item_label(region, at);
            port_.press(region, at);
            if (region == focus_region::channel_tabs)
                channel_changed();
            // A button says what was pressed (the press may take it away); a tab says its new state,
            // selected and its new-text mark gone.
            const bool tab = region == focus_region::game_tabs || region == focus_region::channel_tabs;
            port_.speak(tab && at < port_.item_count(region) ? port_.item_label(region, at) : label);
            // The press may have changed the buttons (a new situation): the mark follows.
            if (cycle_.current() == region && port_.item_count(region) > 0)
                port_.show_focus(region, std::min(at, port_.item_count(region) - 1));
            return true;
        }
        default:
            // Other keys (the number pad's walking, Page Up) keep their meaning.
            return false;
    }
}

bool keyboard_reach::scanner_key(const reach_keypress& press) {
    if (!scanner_)
        return false;
    switch (press.key) {
        case reach_key::up:
            port_.speak(scanner_->move(-1));
            return true;
        case reach_key::down:
            port_.speak(scanner_->move(1));
            return true;
        case reach_key::home:
            port_.speak(scanner_->to_first());
            return true;
        case reach_key::end:
            port_.speak(scanner_->to_last());
            return true;
        case reach_key::right:
            port_.speak(scanner_->details());
            return true;
        case reach_key::left:
            port_.speak(scanner_->current());
            return true;
        case reach_key::enter:
        case reach_key::space:
            port_.speak(scanner_->activate());
            return true;
        default:
            return false;
    }
}
