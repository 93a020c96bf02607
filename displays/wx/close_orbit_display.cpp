/*
 * Shows the close-orbit view in a GL window. A repeating timer plans a frame and compares its
 * digest with that of the last painted one, asking for a paint only when they differ. draw_gl
 * reuses the timer's stashed plan while the view and the bodies' revision still match, otherwise
 * it plans again. It then draws each scene level with its own clip planes, followed by the overlay
 * lines. Mouse events go to the close-orbit click handlers and feed the mouse position into the
 * next view.
 */
#include "displays/wx/close_orbit_display.h"

#include <algorithm>
#include <cmath>

#include <GL/gl.h>

#include "displays/close_orbit_clicks.h"
#include "foundation/clock.h"
#include "foundation/tick_timer.h"
#include "game/game_model.h"

namespace {

void apply_lights(const planet_lighting& lighting) {
    // With apply false, the GL light state left by the previous planet stays in effect.
    if (!lighting.apply)
        return;
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, lighting.ambient);
    for (const gl_light_setting& light : lighting.lights) {
        const GLenum id = GLenum(GL_LIGHT0 + light.slot);
        glLightfv(id, GL_POSITION, light.position);
        glLightfv(id, GL_DIFFUSE, light.diffuse);
        glEnable(id);
    }
    // Slots from first_unused_slot on are switched off so lights from an earlier planet do not
    // carry over; slots below it that lighting does not list keep their state.
    for (int slot = lighting.first_unused_slot; slot < GL_LIGHT_SLOTS; slot++)
        glDisable(GLenum(GL_LIGHT0 + slot));
}

}  // namespace

void draw_scene_lines(const scene_lines& lines) {
    glColor3f(lines.color.r, lines.color.g, lines.color.b);
    // A loop joins the last point back to the first; otherwise the points are taken in pairs.
    glBegin(lines.loop ? GL_LINE_LOOP : GL_LINES);
    for (const velk_gl_vector& p : lines.points) glVertex3d(p.x, p.y, p.z);
    glEnd();
}

close_orbit_display::close_orbit_display(wxWindow* parent, const wxString& name, game_model& model)
    : velk_gl_window(parent, wxID_ANY, name), model_(model) {
    for (auto type :
         {wxEVT_ENTER_WINDOW, wxEVT_LEAVE_WINDOW, wxEVT_LEFT_DOWN, wxEVT_RIGHT_DOWN, wxEVT_MOTION})
        Bind(type, &close_orbit_display::on_mouse, this);
    // The callback uses this, so the destructor destroys the timer first.
    repaint_timer_ = tick_timer_create([this](tick_timer*) { repaint_if_changed(); });
    repaint_timer_->start_repeating(50);
}

close_orbit_display::~close_orbit_display() {
    repaint_timer_->destroy();
    // lists_ is cleared only when the window's GL context can be made current, since GL calls need
    // one.
    if (make_current())
        lists_.clear();
}

void close_orbit_display::zoom_in() {
    view_scale_ = close_orbit_zoom_in(view_scale_);
    // Refresh(false) asks for a paint without erasing the background.
    Refresh(false);
}

void close_orbit_display::zoom_out() {
    view_scale_ = close_orbit_zoom_out(view_scale_);
    Refresh(false);
}

close_orbit_view close_orbit_display::current_view() const {
    const wxSize size = GetClientSize();
    close_orbit_view view;
    // Width and height are at least 1 even for a collapsed window.
    view.width = std::max(1, size.GetWidth());
    view.height = std::max(1, size.GetHeight());
    view.view_scale = view_scale_;
    view.clock_ms = get_time_ms();
    view.mouse_inside = mouse_inside_;
    view.mouse_x = last_mouse_x_;
    view.mouse_y = last_mouse_y_;
    return view;
}

close_orbit_frame close_orbit_display::plan(const close_orbit_view& view) {
    planned_frames_++;
    return plan_close_orbit_frame(model_, view);
}

void close_orbit_display::repaint_if_changed() {
    if (!IsShownOnScreen())
        return;
    const close_orbit_view view = current_view();
    close_orbit_frame frame = plan(view);
    // Before the first paint there is no digest to match, so the frame is always kept.
    if (painted_ && close_orbit_frame_digest(frame) == last_digest_) {
        skipped_repaints_++;
        return;
    }
    // Stashes the plan, the view it was made for and the bodies' revision for draw_gl.
    planned_ = std::move(frame);
    planned_view_ = view;
    planned_revision_ = model_.bodies.revision();
    Refresh(false);
}

void close_orbit_display::on_mouse(wxMouseEvent& event) {
    const wxSize size = GetClientSize();
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_ENTER_WINDOW)
        mouse_inside_ = true;
    else if (type == wxEVT_LEAVE_WINDOW)
        mouse_inside_ = false;
    else if (type == wxEVT_LEFT_DOWN)
        close_orbit_left_click(model_, port_, command_context_, event.GetX(), event.GetY(), size.GetWidth(),
                               size.GetHeight());
    else if (type == wxEVT_RIGHT_DOWN)
        close_orbit_right_click(model_, port_, event.GetX(), event.GetY(), size.GetWidth(), size.GetHeight());
    // Every event, enter and leave included, records the position for the next view.
    last_mouse_x_ = event.GetX();
    last_mouse_y_ = event.GetY();
    Refresh(false);
    // Skip lets other handlers of the event run as well.
    event.Skip();
}

void close_orbit_display::draw_gl() {
    glClearColor(0, 0, 0, 0);
    // The clear runs first so that an undrawn frame leaves the window black.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    const close_orbit_view view = current_view();
    // clock_ms is not compared, so a stashed plan is used even though time has passed since the
    // timer made it.
    const bool plan_still_holds =
        planned_ && planned_revision_ == model_.bodies.revision() && planned_view_.width == view.width &&
        planned_view_.height == view.height && planned_view_.view_scale == view.view_scale &&
        planned_view_.mouse_inside == view.mouse_inside && planned_view_.mouse_x == view.mouse_x &&
        planned_view_.mouse_y == view.mouse_y;
    const close_orbit_frame frame = plan_still_holds ? std::move(*planned_) : plan(view);
    // The stash is dropped either way, so each plan is drawn at most once.
    planned_.reset();
    notes_.write(frame.notes);
    painted_ = true;
    // The timer compares the next plans against the digest of what is drawn here.
    last_digest_ = close_orbit_frame_digest(frame);
    last_drawn_ = frame.drawn;
    last_hovered_ = frame.hovered;
    if (!frame.drawn)
        return;

    init_gl();
    set_fov(frame.fov);
    glLineWidth(2.0f);
    // The eye is at the origin, and the distance passed to lists_.draw is measured from there.
    set_eye(0, 0, 0);
    set_target(frame.camera.target, frame.camera.up);
    const GLfloat no_specular[4] = {0, 0, 0, 0};
    const GLfloat dim_ambient[4] = {0.1f, 0.1f, 0.1f, 1.0f};
    glMaterialfv(GL_FRONT, GL_SPECULAR, no_specular);
    glMaterialf(GL_FRONT, GL_SHININESS, 1);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, dim_ambient);
    // Lighting stays off except around globes in draw_planet.
    glDisable(GL_LIGHTING);
    for (const scene_level& level : frame.levels) draw_level(level);
    for (const scene_lines& lines : frame.overlay) draw_scene_lines(lines);
    lists_.end_frame();
}

void close_orbit_display::draw_level(const scene_level& level) {
    set_clip(level.near_plane, level.far_plane);
    // Each level clears depth under its own near and far planes, so later levels are drawn over
    // earlier ones.
    glClear(GL_DEPTH_BUFFER_BIT);
    for (const scene_lines& orbit : level.orbits) draw_scene_lines(orbit);
    for (const scene_planet& planet : level.planets) draw_planet(planet);
    for (const scene_lines& circle : level.influence) draw_scene_lines(circle);
}

void close_orbit_display::draw_planet(const scene_planet& planet) {
    apply_lights(planet.lighting);
    glPushMatrix();
    glTranslated(planet.at.x, planet.at.y, planet.at.z);
    // The quarter turn about x comes before the axial tilt about z; a non-finite tilt counts as 0.
    glRotated(90, 1, 0, 0);
    const double tilt = planet.body->axial_tilt;
    glRotated(std::isfinite(tilt) ? tilt : 0.0, 0, 0, 1);
    // Looks other than point and globe draw nothing.
    if (planet.look == planet_look::point) {
        glPointSize(planet.point_size);
        glColor3f(planet.point_color.r, planet.point_color.g, planet.point_color.b);
        glBegin(GL_POINTS);
        glVertex3f(0, 0, 0);
        glEnd();
    } else if (planet.look == planet_look::globe) {
        if (planet.axis) {
            // The axis reaches 1.5 radii to either side of the centre.
            const double reach = 1.5 * planet.body->radius;
            glColor3f(1, 1, 1);
            glBegin(GL_LINES);
            glVertex3d(0, -reach, 0);
            glVertex3d(0, reach, 0);
            glEnd();
        }
        glEnable(GL_LIGHTING);
        lists_.draw(*planet.globe, planet.layer, std::hypot(planet.at.x, planet.at.y, planet.at.z));
        glDisable(GL_LIGHTING);
    }
    glPopMatrix();
}
