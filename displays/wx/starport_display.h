#pragma once
// The starport display: the controlled crew member's starport as a lit 3D floor plan, planned by
// displays/starport_scene.h and drawn here, the camera following the crew member from room to room.
// Repaints itself every 50 ms while shown.

#include "displays/close_orbit_scene.h"
#include "displays/starport_scene.h"
#include "widgets/wx/velk_gl_window.h"

class game_model;
class tick_timer;

class starport_display : public velk_gl_window {
  public:
    starport_display(wxWindow* parent, const wxString& name, game_model& model);
    ~starport_display() override;

    void zoom_in();
    void zoom_out();
    double camera_distance() const { return camera_.distance(); }
    bool mouse_inside() const { return mouse_inside_; }

    void draw_gl() override;

    bool last_frame_drawn() const { return last_drawn_; }
    int last_rooms_drawn() const { return last_rooms_; }
    long long skipped_repaints() const { return skipped_repaints_; }

  private:
    void on_mouse(wxMouseEvent& event);
    // The timer's repaint: skipped while the camera rests at the crew member's room and nothing it
    // shows has changed since the last paint.
    void repaint_if_changed();

    game_model& model_;
    bool mouse_inside_ = false;
    starport_camera_distance camera_;
    tick_timer* repaint_timer_ = nullptr;
    frame_note_log notes_;
    bool last_drawn_ = false;
    int last_rooms_ = 0;
    bool painted_at_rest_ = false;
    starport_frame_inputs painted_;
    long long skipped_repaints_ = 0;
};
