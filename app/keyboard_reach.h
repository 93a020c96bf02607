// Keyboard reach of the main window, without the toolkit: F6 and Shift+F6 take the keyboard round
// the regions (speech/focus_cycle.h), arrows move inside a region, Enter or Space presses, Escape
// goes back to the input line; the review keys read the game text with a review_cursor wherever the
// keyboard is. The window side (keyboard_reach_port) says what each region holds and carries out
// presses, the visible focus, the outline of the reviewed line and speech.
#pragma once

#include <array>
#include <cstddef>
#include <string>

#include "speech/focus_cycle.h"
#include "speech/review_cursor.h"

enum class reach_key {
    f6,
    escape,
    up,
    down,
    left,
    right,
    home,
    end,
    enter,
    space,
    plus,
    minus,
    insert,
    del,
    other
};

struct reach_keypress {
    reach_key key = reach_key::other;
    bool ctrl = false, alt = false, shift = false;
    // A character that would be typed (letters, digits, punctuation; not Space).
    bool printable = false;
};

class keyboard_reach_port {
  public:
    virtual ~keyboard_reach_port() = default;
    // Shown, with something to reach.
    virtual bool region_available(focus_region region) = 0;
    // The buttons or tabs of a region (0 for the text regions and the star map).
    virtual size_t item_count(focus_region region) = 0;
    virtual std::string item_label(focus_region region, size_t item) = 0;
    // The visible focus on an item of a region (input_line: on none).
    virtual void show_focus(focus_region region, size_t item) = 0;
    virtual void press(focus_region region, size_t item) = 0;
    // The star map's cell cursor; each answers what to say.
    virtual std::string star_map_move(int dx, int dy) = 0;
    virtual std::string star_map_course() = 0;
    virtual std::string star_map_zoom(int step) = 0;
    // The reviewed line (its index among the lines held) outlined and in view; shown false: none.
    virtual void outline_line(bool shown, size_t index) = 0;
    virtual void put_in_input_line(const std::string& text) = 0;
    // Spoken when speech is on.
    virtual void speak(const std::string& text) = 0;
};

class keyboard_reach {
  public:
    keyboard_reach(keyboard_reach_port& port, const review_text_source& text) : port_(port), review_(text) {}

    // One key-down while the input line has the toolkit's keyboard; true when it was used here (the
    // input line then does nothing with it).
    bool key(const reach_keypress& press);
    // A click or other means put the keyboard back on the input line.
    void back_to_input_line();
    // Once a tick, without a key: a region that went away under the keyboard (hidden, its buttons
    // gone, its tab replaced) gives the keyboard back to the input line and says so, so that the next
    // key is not lost on a window nobody sees; a review that follows the newest line moves its
    // outline with the text.
    void tick();
    // The window holding the focused item went away while its region stays (its buttons replaced):
    // the focus goes to the region's item now, which is said.
    void focus_again();

    focus_region region() const { return cycle_.current(); }
    size_t item(focus_region region) const { return items_[size_t(region)]; }
    review_cursor& review() { return review_; }
    bool reviewing() const { return outlined_; }

    // The lines Help / Keyboard Shortcuts shows for these keys.
    static const char* const* help_lines(size_t* count);

  private:
    bool review_key(const reach_keypress& press);
    bool region_key(const reach_keypress& press);
    void refresh_availability();
    void enter_region(focus_region region);
    void move_item(int step);
    void announce_item();
    void show_review(const std::string& spoken);
    bool region_gone(focus_region region);

    keyboard_reach_port& port_;
    focus_cycle cycle_;
    review_cursor review_;
    std::array<size_t, focus_cycle::region_count> items_{};
    bool outlined_ = false;
    size_t outlined_index_ = 0;
};
