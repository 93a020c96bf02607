#pragma once
// The close-orbit display: the star system around the controlled ship's centre body in OpenGL (close
// orbit, docked, in-system travel), planned by displays/close_orbit_scene.h and drawn here. Clicks in
// in-system travel scan a body or set the course to it. Repaints itself every 50 ms while shown.

#include <optional>
#include <string>

#include "displays/close_orbit_scene.h"
#include "displays/wx/globe_gl_lists.h"
#include "widgets/wx/velk_gl_window.h"

class game_model;
class game_server_port;
class tick_timer;

class close_orbit_display : public velk_gl_window {
  public:
    close_orbit_display(wxWindow* parent, const wxString& name, game_model& model);
    ~close_orbit_display() override;

    void set_port(game_server_port* port) { port_ = port; }
    void set_command_context(const std::string& tab_id) { command_context_ = tab_id; }
    const std::string& command_context() const { return command_context_; }
    void zoom_in();
    void zoom_out();
    double view_scale() const { return view_scale_; }

    void draw_gl() override;

    // What the last frame showed (for tests and the benchmark).
    bool last_frame_drawn() const { return last_drawn_; }
    const Body* last_hovered() const { return last_hovered_; }
    const globe_gl_lists& globe_lists() const { return lists_; }
    void set_face_culling(bool on) { lists_.set_face_culling(on); }
    bool mouse_inside() const { return mouse_inside_; }
    long long skipped_repaints() const { return skipped_repaints_; }
    // How many frames were planned: one per painted frame or skipped repaint.
    long long planned_frames() const { return planned_frames_; }

  private:
    void on_mouse(wxMouseEvent& event);
    close_orbit_view current_view() const;
    // The timer's repaint: skipped when the plan is the one last painted (in-system travel with
    // nothing moving), since it would draw the same picture.
    void repaint_if_changed();
    close_orbit_frame plan(const close_orbit_view& view);
    void draw_level(const scene_level& level);
    void draw_planet(const scene_planet& planet);

    game_model& model_;
    game_server_port* port_ = nullptr;
    std::string command_context_;
    bool mouse_inside_ = false;
    int last_mouse_x_ = -1, last_mouse_y_ = -1;
    double view_scale_ = 1.0;
    tick_timer* repaint_timer_ = nullptr;
    globe_gl_lists lists_;
    frame_note_log notes_;
    bool last_drawn_ = false;
    bool painted_ = false;
    uint64_t last_digest_ = 0;
    long long skipped_repaints_ = 0;
    long long planned_frames_ = 0;
    // The plan the timer made for the paint it asked for; used by that paint unless the view or the
    // bodies changed in between (a changed body revision means a body or globe it points at is gone).
    std::optional<close_orbit_frame> planned_;
    close_orbit_view planned_view_;
    uint64_t planned_revision_ = 0;
    const Body* last_hovered_ = nullptr;
};

// Lines in one colour: separate segments, or one closed line through every point.
void draw_scene_lines(const scene_lines& lines);
