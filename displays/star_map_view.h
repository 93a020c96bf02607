#pragma once
// The interstellar scanner display without the toolkit: its view (centre, scale, universe), the
// mouse handling (zoom, drag, click to select, right click to set a course), the text box's text and
// the paint over the cached grid image (ships, selection, crew, hover brackets).
//
// Screen mapping, for a display W x H and p pixels per light-year: world x = centre x - (W/2 - mouse
// x + 1) / p, world y = centre y + (H/2 - mouse y + 1) / p; world y grows upwards on screen, and the
// cell of a point is (floor(x), floor(y)).
//
// Positions come from the server, so a centre may be anything: a centre that is not finite or lies
// outside the 32-bit map draws a black display and hovers nothing.

#include <cstdint>
#include <functional>
#include <string>

#include "displays/star_map_image.h"
#include "displays/star_map_words.h"

class game_model;
class game_server_port;
class velk_bitmap;

struct star_map_mouse {
    int x = 0, y = 0;
    bool left_press = false, left_release = false, right_press = false;
    bool leaving = false;
    int wheel = 0;  // rotation: positive zooms in
};

struct star_map_mouse_result {
    enum class text_box_change { none, hide, fill_and_show };
    text_box_change text_box = text_box_change::none;
};

struct star_map_point {
    double x = 0, y = 0;
};

// Zoom steps: in from 20 gives 29, out from 29 gives 21; 1..195.
int star_map_zoom_in_step(int pixels_per_ly);
int star_map_zoom_out_step(int pixels_per_ly);

// The zoom buttons ("+" above "-"), 25 x 25 in the bottom-right corner of a W x H display (grown with
// the display text scale).
struct star_map_button_rect {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const star_map_button_rect&) const = default;
};
star_map_button_rect star_map_zoom_in_button(int width, int height);
star_map_button_rect star_map_zoom_out_button(int width, int height);

// The text box's size: its preferred size, but at most 3/8 of the display's width and height (and at
// least 1 x 1).
void star_map_text_box_size(int preferred_width, int preferred_height, int width, int height, int* box_width,
                            int* box_height);

// Where a star map tab centres after a control change: the controlled crew member's cell on a
// starport, else the ship they are aboard or the controlled ship (its cell's centre unless it is in
// interstellar space). False without either.
bool star_map_tab_centre(game_model& model, double* x, double* y, int32_t* universe);

class star_map_view {
  public:
    static constexpr int max_pixels_per_ly = star_map_most_pixels_per_ly;

    // pixels_per_ly: the character setting, at least 5 here.
    star_map_view(game_model& model, game_server_port* port, bool follow_ship, int pixels_per_ly);
    ~star_map_view();
    star_map_view(const star_map_view&) = delete;
    star_map_view& operator=(const star_map_view&) = delete;

    void set_center(double x, double y, int32_t universe);
    // True when it changed.
    bool set_follow_ship(bool follow);
    // Stores n and hands it to the scale listener (the character setting).
    void set_pixels_per_ly(int n);
    void zoom_in() { set_pixels_per_ly(star_map_zoom_in_step(pixels_per_ly_)); }
    void zoom_out() { set_pixels_per_ly(star_map_zoom_out_step(pixels_per_ly_)); }
    void set_scale_listener(std::function<void(int)> listener) { scale_listener_ = std::move(listener); }
    void drop_map_image() { image_.drop(); }

    // One mouse event on a display W x H; the caller shows or hides its text box as told and
    // refreshes.
    star_map_mouse_result mouse_event(const star_map_mouse& event, int width, int height,
                                      bool text_box_shown);
    // The keyboard's cell cursor: the selected cell moves by (dx, dy) cells (y grows upwards), from the
    // cell at the view's centre when none is selected (the controlled ship's, with follow-ship). The
    // free view keeps the selected cell at its centre. False without a valid centre.
    bool move_selection(int dx, int dy);
    // A course to the selected cell's centre: the packet a right click there sends. Either view sets
    // it (the keyboard has no right click to miss), when the controlled ship is in interstellar space.
    // False when nothing was sent.
    bool set_course_to_selection();
    // Enter on the map: sets the course and says so, or says in one line what to do first.
    std::string set_course_by_keys();
    // The selected cell and what is in it, for speech ("Cell x, y: ..."); empty without one.
    std::string selection_description() const;
    // The zoom in words for a display W x H.
    std::string zoom_description(int width, int height) const;
    // Where the last course this view sent ends.
    const star_map_course_end& course_end() const { return course_; }

    // With follow-ship, centres on the controlled ship first; stores the hovered cell. Empty when
    // the view has no valid centre.
    std::string text_box_text(int width, int height);
    // The whole display into `bitmap` (its size is the display's).
    void paint(velk_bitmap& bitmap, bool text_box_shown);

    // True once after the controlled ship or crew member, or the controlled ship's location type or
    // universe, changed since the last call: the text box and the hover brackets then describe a
    // cell the player is no longer looking at, and go until the pointer moves again.
    bool take_control_change();

    star_map_point world_point(int mouse_x, int mouse_y, int width, int height) const;
    bool has_valid_center() const;

    int pixels_per_ly() const { return pixels_per_ly_; }
    double center_x() const { return center_x_; }
    double center_y() const { return center_y_; }
    int32_t universe() const { return universe_; }
    bool follow_ship() const { return follow_ship_; }
    bool selected() const { return selected_; }
    int64_t selected_x() const { return selected_x_; }
    int64_t selected_y() const { return selected_y_; }
    int64_t hover_x() const { return hover_x_; }
    int64_t hover_y() const { return hover_y_; }
    bool dragging() const { return dragging_; }
    star_map_image& image() { return image_; }

  private:
    // With follow-ship: the controlled ship's position and universe (false, with the log line naming
    // `method`, without a ship).
    bool follow_controlled_ship(const char* method);
    bool send_course(const star_map_point& at);
    void paint_ships(velk_bitmap& bitmap);
    void paint_selection(velk_bitmap& bitmap);
    void paint_other_ships_and_crew(velk_bitmap& bitmap);
    void paint_hover(velk_bitmap& bitmap);

    game_model& model_;
    game_server_port* port_;
    std::function<void(int)> scale_listener_;
    star_map_image image_;

    int pixels_per_ly_ = 41;
    double center_x_ = 1000.5, center_y_ = 1000.5;
    int32_t universe_ = 0;
    bool follow_ship_ = false;
    int64_t hover_x_ = -1, hover_y_ = -1;
    bool selected_ = false;
    int64_t selected_x_ = -1, selected_y_ = -1;
    int mouse_x_ = 0, mouse_y_ = 0, prev_mouse_x_ = 0, prev_mouse_y_ = 0;
    int down_x_ = 0, down_y_ = 0;
    bool left_down_ = false, left_up_ = false, dragging_ = false;
    std::string control_seen_;  // what take_control_change() saw last
    star_map_course_end course_;
};
