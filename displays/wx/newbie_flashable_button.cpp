#include "displays/wx/newbie_flashable_button.h"

void newbie_flashable_button::set_flash_state(int state) {
    if (state == flash_state_)
        return;
    flash_state_ = state;
    refresh();
}

void newbie_flashable_button::draw(velk_bitmap& bitmap) {
    velk_button::draw(bitmap);
    if (flash_state_ == white_frame)
        bitmap.draw_frame(velk_bitmap::frame_all, velk_color(255, 255, 255));
    else if (flash_state_ == black_frame)
        bitmap.draw_frame(velk_bitmap::frame_all, velk_color(0, 0, 0));
    // The keyboard's ring stays visible over the frame of the controlled ship.
    draw_focus_mark(bitmap);
}
