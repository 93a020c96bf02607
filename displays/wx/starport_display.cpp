/*
 * Draws the controlled crew member's starport with fixed-function OpenGL and decides when the
 * window needs repainting. A repeating 50 ms timer calls repaint_if_changed, which asks for a
 * repaint unless the last paint was taken at rest and the current frame inputs equal the ones
 * recorded then. draw_gl plans the frame from the model, records those inputs, then sets up the
 * camera, lights and materials before drawing the rooms and the two markers. Each entry point
 * first lets the camera fit a new starport to the current client size, so the zoom, the skip test
 * and the paint all work from the same distance.
 */
#include "displays/wx/starport_display.h"

#include <algorithm>

#include <GL/gl.h>

#include "foundation/tick_timer.h"

namespace {

// The floor polygon is drawn unlit in its own colour. Each wall is drawn lit, as a white top face
// at the wall's height and four grey sides, each with its own normal.
void draw_room(const room_plan& room) {
    glDisable(GL_LIGHTING);
    glColor3f(room.floor_color.r, room.floor_color.g, room.floor_color.b);
    glNormal3f(0, 0, 1);
    glBegin(GL_POLYGON);
    for (const velk_gl_vector& corner : room.floor) glVertex3d(corner.x, corner.y, 0);
    glEnd();
    glEnable(GL_LIGHTING);
    for (const wall_box& wall : room.walls) {
        glColor3f(1, 1, 1);
        glNormal3f(0, 0, 1);
        glBegin(GL_QUADS);
        for (const velk_gl_vector& corner : wall.corners) glVertex3d(corner.x, corner.y, wall.height);
        glEnd();
        glColor3f(0.5f, 0.5f, 0.5f);
        glBegin(GL_QUADS);
        // Side i runs from corner i to corner (i+1)%4, so side 3 closes the box by joining corner
        // 3 back to corner 0.
        for (int i = 0; i < 4; i++) {
            const velk_gl_vector& a = wall.corners[i];
            const velk_gl_vector& b = wall.corners[(i + 1) % 4];
            const velk_gl_vector& n = wall.side_normals[i];
            glNormal3d(n.x, n.y, n.z);
            glVertex3d(a.x, a.y, 0);
            glVertex3d(b.x, b.y, 0);
            glVertex3d(b.x, b.y, wall.height);
            glVertex3d(a.x, a.y, wall.height);
        }
        glEnd();
    }
}

// The points are taken in pairs as line-segment ends, all in one grey level; whether they are lit
// is set by the caller before this.
void draw_marker(const std::vector<velk_gl_vector>& lines, float grey) {
    glColor3f(grey, grey, grey);
    glNormal3f(0, 0, 1);  // lit like the floor it stands over
    glBegin(GL_LINES);
    for (const velk_gl_vector& p : lines) glVertex3d(p.x, p.y, p.z);
    glEnd();
}

}  // namespace

starport_display::starport_display(wxWindow* parent, const wxString& name, game_model& model)
    : velk_gl_window(parent, wxID_ANY, name), model_(model) {
    Bind(wxEVT_ENTER_WINDOW, &starport_display::on_mouse, this);
    Bind(wxEVT_LEAVE_WINDOW, &starport_display::on_mouse, this);
    // The callback captures this, so the timer must be destroyed before the window goes.
    repaint_timer_ = tick_timer_create([this](tick_timer*) { repaint_if_changed(); });
    repaint_timer_->start_repeating(50);
}

starport_display::~starport_display() {
    repaint_timer_->destroy();
}

void starport_display::zoom_in() {
    const wxSize size = GetClientSize();
    camera_.fit_new_starport(model_, size.GetWidth(), size.GetHeight());  // zoom from where it starts
    camera_.zoom_in();
    Refresh(false);
}

void starport_display::zoom_out() {
    const wxSize size = GetClientSize();
    camera_.fit_new_starport(model_, size.GetWidth(), size.GetHeight());
    camera_.zoom_out();
    Refresh(false);
}

void starport_display::repaint_if_changed() {
    // A hidden window is never repainted by the timer.
    if (!IsShownOnScreen())
        return;
    const wxSize size = GetClientSize();
    camera_.fit_new_starport(model_, size.GetWidth(), size.GetHeight());
    starport_frame_inputs now;
    // The repaint is skipped only when the previous paint recorded a resting camera and the camera
    // is still at rest with identical inputs. Any change, or a previous paint that was not at
    // rest, leads to Refresh.
    if (painted_at_rest_ &&
        starport_camera_at_rest(model_, camera_.distance(), size.GetWidth(), size.GetHeight(), &now) &&
        now == painted_) {
        skipped_repaints_++;
        return;
    }
    Refresh(false);
}

void starport_display::on_mouse(wxMouseEvent& event) {
    // Entering sets the flag and leaving clears it; Skip lets other handlers see the event too.
    mouse_inside_ = event.GetEventType() == wxEVT_ENTER_WINDOW;
    event.Skip();
}

void starport_display::draw_gl() {
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    const wxSize size = GetClientSize();
    camera_.fit_new_starport(model_, size.GetWidth(), size.GetHeight());
    const starport_frame frame =
        plan_starport_frame(model_, camera_.distance(), size.GetWidth(), size.GetHeight());
    // The notes, the drawn flag, the room count and painted_ are stored even when nothing is
    // drawn, so the accessors and the rest test in repaint_if_changed reflect this paint.
    notes_.write(frame.notes);
    last_drawn_ = frame.drawn;
    last_rooms_ = int(frame.rooms.size());
    painted_at_rest_ =
        starport_camera_at_rest(model_, camera_.distance(), size.GetWidth(), size.GetHeight(), &painted_);
    // With nothing to draw, the window stays cleared to black.
    if (!frame.drawn)
        return;

    const double d = frame.distance;
    const starport_gl_setup setup;
    init_gl();
    set_fov(setup.fov_degrees);
    glLineWidth(setup.line_width);
    set_eye(frame.view_x, frame.view_y, d);
    set_target({frame.view_x, frame.view_y, 0}, {0, 1, 0});
    set_clip(starport_gl_setup::near_plane(d), starport_gl_setup::far_plane(d));
    const GLfloat no_specular[4] = {0, 0, 0, 0};
    glMaterialfv(GL_FRONT, GL_SPECULAR, no_specular);
    glMaterialf(GL_FRONT, GL_SHININESS, 1);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, setup.ambient);
    // Lights 0 to 2 take their positions from the setup and share one diffuse colour; lights 3 to
    // 7 are switched off so they add nothing to the scene.
    for (int i = 0; i < 3; i++) {
        glLightfv(GLenum(GL_LIGHT0 + i), GL_POSITION, setup.light_positions[i]);
        glLightfv(GLenum(GL_LIGHT0 + i), GL_DIFFUSE, setup.light_diffuse);
        glEnable(GLenum(GL_LIGHT0 + i));
    }
    for (int i = 3; i < 8; i++) glDisable(GLenum(GL_LIGHT0 + i));
    glEnable(GL_LIGHTING);
    // Rooms use flat shading; smooth shading, OpenGL's default, is restored at the end for later
    // drawing in the same context.
    glShadeModel(GL_FLAT);
    for (const room_plan& room : frame.rooms) draw_room(room);
    if (setup.marker_lit)
        glEnable(GL_LIGHTING);
    else
        glDisable(GL_LIGHTING);
    draw_marker(frame.white_marker, 1.0f);
    draw_marker(frame.black_marker, 0.0f);
    glShadeModel(GL_SMOOTH);
}
