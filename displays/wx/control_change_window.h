#pragma once
// The control-change column at the left of the main window: a button per ship and crew member
// (displays/control_change_list.h). Only the rows that fit have button windows; the mouse wheel
// scrolls the rest into view.

#include <functional>
#include <string>
#include <vector>

#include "displays/control_change_list.h"
#include "displays/wx/newbie_flashable_button.h"
#include "widgets/wx/keyboard_region.h"
#include "widgets/wx/velk_embedded_window.h"

class game_model;
class game_server_port;
class control_change_window;

class control_change_button : public newbie_flashable_button {
  public:
    control_change_button(wxWindow* parent, control_change_window* owner);
    size_t row = 0;  // index in the list
    // The screen reader's description (the row's state words) as last told, so it is told on change.
    std::string described;

  protected:
    void send_command() override;

  private:
    control_change_window* owner_;
};

// Its rows are a keyboard region: each says ship or crew member, which one is controlled and which
// are greyed out.
class control_change_window : public velk_embedded_window, public keyboard_region {
  public:
    // focus_back: the keyboard focus back to the input line and the main text to its bottom.
    // backdrop: what the main window paints behind its children (may answer null).
    control_change_window(wxWindow* parent, game_model& model, game_server_port* port,
                          std::function<void()> focus_back, std::function<const velk_bitmap*()> backdrop);

    // From the model: the buttons, their order, labels and colours.
    void rebuild();
    void clicked(size_t row);
    // The keyboard's focus on a row (-1: none): scrolled into view and marked.
    void set_keyboard_row(int row);
    int keyboard_row() const { return keyboard_row_; }

    void draw(velk_bitmap& bitmap) override;
    void size_changed(bool bitmap_recreated) override;
    void theme_changed() override { refresh(); }

    const control_change_list& list() const { return list_; }
    const std::vector<control_change_button*>& button_windows() const { return windows_; }

    // keyboard_region
    bool region_shown() const override { return IsShown(); }
    size_t item_count() const override { return list_.buttons().size(); }
    std::string item_words(size_t item) const override;
    wxWindow* item_window(size_t item) const override;
    void mark_item(size_t item) override { set_keyboard_row(item == no_item ? -1 : int(item)); }
    void press_item(size_t item) override { clicked(item); }

  private:
    void mirror();
    void on_wheel(wxMouseEvent& event);

    game_model& model_;
    game_server_port* port_;
    std::function<void()> focus_back_;
    std::function<const velk_bitmap*()> backdrop_;
    control_change_list list_;
    std::vector<control_change_button*> windows_;
    int keyboard_row_ = -1;
};
