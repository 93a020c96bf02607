#pragma once
// The interstellar scanner display: the star map window. The view, its mouse handling and all the
// drawing are toolkit-free (displays/star_map_view.h); this window feeds it the mouse, owns the two
// zoom buttons and the text box that describes the cell under the pointer, and paints.

#include <cstdint>
#include <functional>
#include <string>

#include "displays/star_map_view.h"
#include "widgets/wx/velk_embedded_window.h"

class game_model;
class game_server_port;
class velk_ansi_display;
class velk_button;

class interstellar_scanner_display : public velk_embedded_window {
  public:
    enum : int { zoom_in_id = 1, zoom_out_id = 2 };

    // follow_ship: centred on the controlled ship, right click sets a course (the scanner window);
    // otherwise dragged freely (the "Starmap" tab).
    interstellar_scanner_display(wxWindow* parent, const wxString& name, game_model& model,
                                 game_server_port* port, bool follow_ship, int pixels_per_ly);

    void set_center(double x, double y, int32_t universe);
    void set_follow_ship(bool follow);
    void set_pixels_per_ly(int n);
    void zoom_in();
    void zoom_out();
    // The keyboard's + and -: one zoom step, answered in words for speech.
    std::string zoom_by_keys(int step);
    // The next paint renders the grid anew (new sectors or fluxes arrived, or the model was cleared).
    void drop_map_image();
    // Called with every new scale, to store it in the character setting.
    void set_scale_listener(std::function<void(int)> listener) {
        view_.set_scale_listener(std::move(listener));
    }

    star_map_view& view() { return view_; }
    velk_ansi_display* text_box() const { return text_box_; }
    // The window's handling of one mouse event, for the tests and the gallery.
    void mouse_event(const star_map_mouse& event);

    void draw(velk_bitmap& bitmap) override;
    void size_changed(bool bitmap_recreated) override;

  private:
    void on_mouse(wxMouseEvent& event);
    void on_button(wxCommandEvent& event);
    void fill_text_box();
    void hide_text_box();

    star_map_view view_;
    velk_ansi_display* text_box_ = nullptr;
    velk_button* zoom_in_button_ = nullptr;
    velk_button* zoom_out_button_ = nullptr;
};
