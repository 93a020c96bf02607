#pragma once
// A themed button that can draw a white or black frame over itself to draw a new player's eye to it.
// Nothing in this client sets the flash yet; the game buttons derive from it so that a tutorial can.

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
