#pragma once
// The control-change column: one button per ship and per crew member, each ship followed by its crew,
// the controlled ones in the normal colours, the others in the second set and enabled only where a
// switch can work. A click (even on a disabled button) asks the server for the switch.
//
// A thousand ships do not fit in a 480-pixel column: the column scrolls by whole rows (mouse wheel),
// rows outside the window are not shown, and a rebuild scrolls the controlled button into view.

#include <cstdint>
#include <string>
#include <vector>

class game_model;
class game_server_port;

struct control_change_button_state {
    bool is_ship = false;
    int32_t target_id = 0;
    int32_t home_ship_id = 0;  // crew buttons: for the order and the indent
    std::string label;
    bool enabled = false;
    bool normal_colors = false;  // the controlled ship or crew member
    bool marked = false;         // framed, so the controlled one stands out of the column
    // What the colours and the frame show, in words: "ship, controlled", "crew member, aboard Wren,
    // greyed out". For speech and the screen reader's description.
    std::string state_words;
    bool shown = false;
    int x = 0, y = 0, width = 120, height = 16;
};

class control_change_list {
  public:
    // A row's height at 100 %; rows and widths grow with the display text scale, so that the labels
    // of a larger button font fit.
    static constexpr int base_row_height = 16;
    static int row_height();

    // Recreates the list from the model in column order, then lays it out.
    void rebuild(const game_model& model);
    // Positions and colours for the current scroll, within a window `window_height` high.
    void lay_out(const game_model& model, int window_height);
    // Scrolls by whole rows (positive: further down the list), clamped; true when it moved.
    bool scroll_rows(int rows);
    int first_row() const { return first_row_; }
    int visible_rows() const;

    const std::vector<control_change_button_state>& buttons() const { return buttons_; }
    // The button under a point of the window, or -1.
    int hit_test(int x, int y) const;
    // Sends "control_change" for the button at `index`; false for no button or a failed send.
    bool click(size_t index, game_server_port* port) const;

  private:
    void clamp_scroll();

    std::vector<control_change_button_state> buttons_;
    int window_height_ = 480;
    int first_row_ = 0;
};

// A row for the ear: its label, then its state words ("Wren, ship, controlled").
std::string control_change_spoken(const control_change_button_state& button);

// The column order: true when `a` stands before `b` (ships by id, each followed by its crew by id;
// crew without a home ship first).
bool control_change_order(const control_change_button_state& a, const control_change_button_state& b);
