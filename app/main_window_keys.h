// The main window's keyboard reach on its windows: keyboard_reach (app/keyboard_reach.h) over the
// main text's logical lines, the regions' buttons and tabs, the star map and speech. The toolkit's
// focus goes to the focused button, tab or display, so that screen readers follow it, but every key
// still goes through the input line's key handling, where this sees it first: whatever a region does
// not use (typing, the number pad's walking) goes on to the input line as before.
#pragma once

#include <memory>

#include <wx/weakref.h>

#include "app/keyboard_reach.h"
#include "text/scrollback_lines.h"

class velk_mw;
class velk_textctrl;
class keyboard_region;
class interstellar_scanner_display;
class wxWindow;
class find_field;

// The lines of the channel tab in view, for the review keys in the channel tabs: counted afresh
// when another tab comes into view.
class channel_review_lines : public review_text_source {
  public:
    explicit channel_review_lines(velk_mw& window) : window_(window) {}
    size_t line_count() const override;
    uint64_t first_line_number() const override;
    std::string line_text(size_t index) const override;
    bool line_range(size_t index, uint64_t* begin, uint64_t* end) const;
    // The channel tab's text window in view (null: none), its lines counted from now on.
    velk_textctrl* control() const;
    // Its lines, for placing a search's match (null: no tab in view).
    const scrollback_lines* lines_for_search() const { return lines(); }

  private:
    const scrollback_lines* lines() const;

    velk_mw& window_;
    mutable velk_textctrl* control_ = nullptr;
    mutable std::unique_ptr<scrollback_lines> lines_;
};

class main_window_keys : private keyboard_reach_port, private review_text_source {
  public:
    explicit main_window_keys(velk_mw& window);
    ~main_window_keys() override;
    main_window_keys(const main_window_keys&) = delete;
    main_window_keys& operator=(const main_window_keys&) = delete;

    // A key-down of the input line; true when used here.
    bool key_down(int key_code, bool ctrl, bool alt, bool shift);
    keyboard_reach& reach() { return reach_; }
    // Once a window tick: a region gone from under the keyboard gives it back to the input line, and
    // a focused button or tab that was destroyed or hidden while its region stays hands the
    // toolkit's focus to the region's item now (the keys must never sit on a window nobody sees).
    void tick();
    // The find field searched or stepped: its match is read and the review cursor of the text it
    // searched moves there; "Not found" is said.
    void find_outcome(const find_field& field);
    // The star map the keyboard moves on now (the "Starmap" tab's, or the scanner's); null: none shown.
    interstellar_scanner_display* shown_star_map();

  private:
    // review_text_source
    size_t line_count() const override { return lines_.line_count(); }
    uint64_t first_line_number() const override { return lines_.first_line_number(); }
    std::string line_text(size_t index) const override { return lines_.line_text(index); }

    // keyboard_reach_port
    bool region_available(focus_region region) override;
    size_t item_count(focus_region region) override;
    std::string item_label(focus_region region, size_t item) override;
    void show_focus(focus_region region, size_t item) override;
    void press(focus_region region, size_t item) override;
    std::string star_map_move(int dx, int dy) override;
    std::string star_map_course() override;
    std::string star_map_zoom(int step) override;
    std::string step_divider(int direction) override;
    void outline_line(review_text text, bool shown, size_t index) override;
    void put_in_input_line(const std::string& text) override;
    void speak(const std::string& text) override;

    // The window that answers for a region of buttons, tabs or rows (null: none now).
    keyboard_region* item_region(focus_region region);
    // The window that takes the toolkit's focus for an item of a region (null: none shown).
    wxWindow* focus_window(focus_region region, size_t item);
    // The visible mark alone: on the item, off every other region's.
    void mark(focus_region region, size_t item);

    velk_mw& window_;
    // The window given the toolkit's focus for the region's item (null once destroyed).
    wxWeakRef<wxWindow> focused_;
    bool focus_held_ = false;
    scrollback_lines lines_;
    channel_review_lines channel_lines_;
    // The channel tab's text window the channel review was reading.
    velk_textctrl* reviewed_channel_ = nullptr;
    keyboard_reach reach_;
};
