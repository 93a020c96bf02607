#pragma once
// A themed button that can draw a white or black frame over itself to draw the player's eye to it.
// The control-change column frames the controlled ship or crew member in white; the action buttons
// derive from it too, so that a tutorial can point at one.

#include "widgets/wx/velk_image_button.h"

class newbie_flashable_button : public velk_button {
  public:
    enum flash_state : int { no_flash = 0, white_frame = 1, black_frame = 2 };

    newbie_flashable_button(wxWindow* parent, wxWindowID id) : velk_button(parent, id) {}
    void set_flash_state(int state);
    int flash_state() const { return flash_state_; }
    void draw(velk_bitmap& bitmap) override;

  private:
    int flash_state_ = no_flash;
};
