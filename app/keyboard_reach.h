// Keyboard reach of the main window, without the toolkit: F6 and Shift+F6 take the keyboard round
// the regions (speech/focus_cycle.h), arrows move inside a region (in the spoken scanner's list: Up
// and Down, Right the details), Enter or Space presses, Escape
// goes back to the input line; the review keys read the game text (in the channel tabs, the channel
// tab's text) with a review_cursor wherever the keyboard is. Help / Keyboard Shortcuts lists these
// keys from the client's key table (app/client_key_chords.h). The window side (keyboard_reach_port)
// says what each region holds and carries out presses, the visible focus, the outline of the
// reviewed line and speech.
#pragma once

#include <array>
#include <cstddef>
#include <string>

#include "speech/focus_cycle.h"
#include "speech/review_cursor.h"

class spoken_scanner;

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

// The text a review cursor reads: the main game text, or the text of the channel tab in view.
enum class review_text { game, channel };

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
    // The divider between the game area and the text moved a step (direction -1 up, 1 down); answers
    // the new shares in words.
    virtual std::string step_divider(int direction) = 0;
    // The reviewed line (its index among the lines held) of a text outlined and in view; shown false:
    // none in that text.
    virtual void outline_line(review_text text, bool shown, size_t index) = 0;
    virtual void put_in_input_line(const std::string& text) = 0;
    // Spoken when speech is on.
    virtual void speak(const std::string& text) = 0;
};

class keyboard_reach {
  public:
    // `channel_text`: the lines of the channel tab in view (null: the review keys read the game text
    // in the channel tabs too). `answer`: the answer panel's text, a region of its own while it holds
    // lines (null: none). `scanner`: the spoken scanner's list, a region while something is under the
    // player's control (null: none).
    keyboard_reach(keyboard_reach_port& port, const review_text_source& text,
                   const review_text_source* channel_text = nullptr,
                   const review_text_source* answer = nullptr, spoken_scanner* scanner = nullptr)
        : port_(port),
          scanner_(scanner),
          review_(text),
          answer_(answer),
          answer_review_(answer != nullptr ? *answer : text),
          channel_review_(channel_text ? *channel_text : text),
          has_channel_text_(channel_text != nullptr) {}

    // One key-down while the input line has the toolkit's keyboard; true when it was used here (the
    // input line then does nothing with it).
    bool key(const reach_keypress& press);
    // A click or other means put the keyboard back on the input line.
    void back_to_input_line();
    // A key that jumps straight to a region: the keyboard goes there and its name and first words
    // are said; a region not shown now says so and the keyboard stays where it was.
    void jump_to(focus_region region);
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
    review_cursor& channel_review() { return channel_review_; }
    // The channel tab in view is another one now (its lines are others): its review starts anew.
    void channel_changed();
    // A search found text at that byte of that line: the review cursor of that text goes there, its
    // line is outlined and read, after `outcome` ("Wrapped") when not empty.
    void review_match(review_text text, size_t index, size_t offset, const std::string& outcome);
    bool reviewing() const { return outlined_; }

  private:
    bool region_available(focus_region region);
    bool review_key(const reach_keypress& press);
    // The cursor the review keys move where the keyboard is now, and the text it reads.
    review_text active_text() const;
    review_cursor& active_review() {
        if (cycle_.current() == focus_region::answer_panel)
            return answer_review_;
        return active_text() == review_text::channel ? channel_review_ : review_;
    }
    void clear_outline();
    bool region_key(const reach_keypress& press);
    void refresh_availability();
    void enter_region(focus_region region);
    void move_item(int step);
    void announce_item();
    void show_review(const std::string& spoken);
    bool region_gone(focus_region region);
    bool scanner_key(const reach_keypress& press);

    keyboard_reach_port& port_;
    spoken_scanner* scanner_;
    focus_cycle cycle_;
    review_cursor review_;
    const review_text_source* answer_;
    review_cursor answer_review_;
    review_cursor channel_review_;
    bool has_channel_text_ = false;
    std::array<size_t, focus_cycle::region_count> items_{};
    bool outlined_ = false;
    size_t outlined_index_ = 0;
    review_text outlined_text_ = review_text::game;
};
