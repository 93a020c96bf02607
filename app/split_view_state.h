// Split view while scrolled back: paging back in the main text opens the older text in an upper
// pane while the newest lines keep arriving in a lower pane of a few rows; returning to the newest
// text (Escape, Ctrl+End, scrolling to the bottom) closes it. A selection being dragged does not open
// it (the text would move under the mouse). Toolkit-free: the main window asks it at every tick.
#pragma once

class split_view_state {
  public:
    static constexpr int default_rows = 6;
    static constexpr int min_rows = 2;
    static constexpr int max_rows = 40;

    struct main_view {
        bool following = true;   // the main text follows its newest text
        bool at_newest = true;   // its view shows the newest row
        bool selecting = false;  // a mouse selection is being dragged
    };

    // The main text's state at a tick; true when the split opened or closed (the layout changes).
    bool update(bool enabled, const main_view& view);
    bool open() const { return open_; }

    int rows() const { return rows_; }
    void set_rows(int rows);
    // The pane's height for its rows, inside a border of `border` pixels on each side.
    int pane_height(int line_height, int border) const;
    // A drag of the handle above the pane: the rows that fit between `pane_top` and `pane_bottom`.
    void drag_to(int pane_top, int pane_bottom, int line_height, int border);

  private:
    bool open_ = false;
    int rows_ = default_rows;
};
