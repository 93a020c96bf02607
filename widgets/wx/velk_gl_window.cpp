/*
 * Keeps a process-wide OpenGL attribute list and a cached answer to whether the display supports
 * it, and implements a GL canvas that owns its context and a camera. The camera setters store the
 * new value, then reload the projection or model-view matrix, but only when the context can be
 * made current; otherwise only camera_ changes. Painting and snapshot() both make the context
 * current, call the derived draw_gl() and present the frame; snapshot() reads the back buffer
 * between drawing and presenting. Construction registers the window as a widget listener, and
 * destruction unregisters it before deleting the context.
 */
#include "widgets/wx/velk_gl_window.h"

#include <algorithm>

#include <GL/gl.h>
#include <GL/glu.h>
#include <wx/dcclient.h>

namespace {

// A function-local static, so the list exists on first use whatever the order of static
// initialisation. velk_gl_set_attributes writes it, and attribute_list and the canvas constructor
// read it.
std::vector<int>& attribute_store() {
    static std::vector<int> attributes;
    return attributes;
}

// Returns null for an empty list, so the canvas constructor falls back to the toolkit's own
// defaults. Otherwise it returns a pointer into the stored vector, which stays valid until the
// next velk_gl_set_attributes.
const int* attribute_list() {
    const std::vector<int>& attributes = attribute_store();
    return attributes.empty() ? nullptr : attributes.data();
}

}  // namespace

void velk_gl_set_attributes(const std::vector<int>& attributes) {
    attribute_store() = attributes;
    // Appends the terminating 0 when the caller left it off, so {WX_GL_RGBA, WX_GL_DOUBLEBUFFER}
    // is stored with a 0 after it. An empty list stays empty, so it still means the defaults.
    if (!attribute_store().empty() && attribute_store().back() != 0) {
        attribute_store().push_back(0);
    }
}

const std::vector<int>& velk_gl_attributes() {
    return attribute_store();
}

namespace {

int& availability() {
    static int known = -1;  // -1 not asked yet, 0 no, 1 yes
    return known;
}

}  // namespace

bool velk_gl_available() {
    int& known = availability();
    // Only the first call, or the first one after -1 was forced, queries the display; the answer
    // is then cached as 0 or 1.
    if (known < 0) {
        // With no stored list, the query uses this explicit RGBA, double-buffered list with a
        // 16-bit depth buffer rather than passing null.
        static const int defaults[] = {WX_GL_RGBA, WX_GL_DOUBLEBUFFER, WX_GL_DEPTH_SIZE, 16, 0};
        const int* attributes = attribute_list();
        known = wxGLCanvas::IsDisplaySupported(attributes ? attributes : defaults) ? 1 : 0;
    }
    // Any cached or forced value other than 1 reports that GL is unavailable.
    return known == 1;
}

void velk_gl_force_available_for_tests(int available) { availability() = available; }

velk_gl_window::velk_gl_window(wxWindow* parent, wxWindowID id, const wxString& name, const wxPoint& position,
                               const wxSize& size, long style)
    : wxGLCanvas(parent, id, attribute_list(), position, size, style, name) {
    // The context is created before any paint can arrive, since on_paint and the camera setters
    // depend on it; context_ok() reports whether it became usable.
    context_ = new wxGLContext(this);
    Bind(wxEVT_PAINT, &velk_gl_window::on_paint, this);
    velk_register_widget(this);
}

velk_gl_window::~velk_gl_window() {
    // Unregisters before the context is deleted, so listener callbacks stop first.
    velk_unregister_widget(this);
    delete context_;
}

bool velk_gl_window::context_ok() const { return context_ && context_->IsOK(); }

bool velk_gl_window::make_current() {
    // The checks short-circuit: a missing context, a failed context or a window not on screen
    // returns false without calling SetCurrent, and callers then skip all GL calls.
    return context_ && context_->IsOK() && IsShownOnScreen() && SetCurrent(*context_);
}

void velk_gl_window::init_gl() {
    const wxSize client = GetClientSize();
    // Clamped to 1, so a zero-sized client area, for example before the first layout, still gives
    // a valid viewport.
    glViewport(0, 0, std::max(1, client.GetWidth()), std::max(1, client.GetHeight()));
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_COLOR_MATERIAL);
    glEnable(GL_DEPTH_TEST);
    // With less-or-equal, a fragment at the same depth as one already drawn still passes the test.
    glDepthFunc(GL_LEQUAL);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
}

void velk_gl_window::load_projection() {
    if (!make_current()) {
        return;  // applied when the display next draws with its camera
    }
    const wxSize client = GetClientSize();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The aspect ratio comes from the client size. Afterwards the matrix mode is left at
    // model-view, so later drawing changes the model-view matrix.
    gluPerspective(camera_.fov, velk_gl_camera::aspect(client.GetWidth(), client.GetHeight()),
                   camera_.near_plane, camera_.far_plane);
    glMatrixMode(GL_MODELVIEW);
}

void velk_gl_window::load_model_view() {
    if (!make_current()) {
        return;
    }
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // Replaces the model-view matrix with a look-at from eye toward centre, using the camera's up
    // vector.
    gluLookAt(camera_.eye.x, camera_.eye.y, camera_.eye.z, camera_.centre.x, camera_.centre.y,
              camera_.centre.z, camera_.up.x, camera_.up.y, camera_.up.z);
}

void velk_gl_window::set_fov(double degrees) {
    camera_.fov = degrees;
    load_projection();
}

void velk_gl_window::set_clip(double near_plane, double far_plane) {
    camera_.near_plane = near_plane;
    camera_.far_plane = far_plane;
    load_projection();
}

void velk_gl_window::set_eye(double x, double y, double z) {
    camera_.eye = {x, y, z};
    load_model_view();
}

void velk_gl_window::set_target(const velk_gl_vector& centre, const velk_gl_vector& up) {
    camera_.centre = centre;
    camera_.up = up;
    load_model_view();
}

double velk_gl_window::apparent_size_pixels(const velk_gl_vector& point, double size) const {
    // Delegates to the camera, using the current client width as the pixel scale.
    return camera_.apparent_size_pixels(point, size, GetClientSize().GetWidth());
}

void velk_gl_window::set_size(int width, int height) {
    width = std::max(1, width);
    height = std::max(1, height);
    // Compares the clamped size before resizing, so set_size(0, 0) on a 1 x 1 window reports no
    // change; derived displays receive this flag through gl_size_changed.
    const bool changed = GetClientSize() != wxSize(width, height);
    SetSize(width, height);
    gl_size_changed(changed);
}

void velk_gl_window::set_position_and_size(int x, int y, int width, int height) {
    width = std::max(1, width);
    height = std::max(1, height);
    const bool changed = GetClientSize() != wxSize(width, height);
    SetSize(x, y, width, height);
    gl_size_changed(changed);
}

void velk_gl_window::set_tooltip(const std::wstring& text) {
    // The text is kept so that apply_tooltip can re-evaluate it when the global tooltip setting
    // changes (on_tooltips_changed).
    tooltip_text_ = text;
    apply_tooltip();
}

void velk_gl_window::apply_tooltip() {
    // Empty text, or tooltips turned off, removes any tooltip.
    if (velk_tooltips_enabled() && !tooltip_text_.empty()) {
        SetToolTip(wxString(tooltip_text_));
    } else {
        UnsetToolTip();
    }
}

velk_bitmap velk_gl_window::snapshot() {
    const wxSize client = GetClientSize();
    // Checks size and visibility before making the context current; any failure yields a 0 x 0
    // bitmap.
    if (client.GetWidth() <= 0 || client.GetHeight() <= 0 || !IsShown() || !make_current()) {
        return velk_bitmap(0, 0);
    }
    const int width = client.GetWidth(), height = client.GetHeight();
    draw_gl();
    // glFinish waits until drawing is complete, so the read below sees the whole frame.
    glFinish();
    // Three bytes per pixel: a 200 x 100 client needs 60000 bytes.
    std::vector<unsigned char> rgb(size_t(width) * size_t(height) * 3);
    // Alignment 1 keeps rows tightly packed, so the row offset of width*3 holds even for widths
    // such as 201 that are not multiples of 4.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    // Presents only after the read, so the back buffer still holds the drawn frame while it is
    // read, and the same frame then reaches the screen.
    present();
    velk_bitmap picture(width, height);
    // Flips the picture vertically: with height 100, bitmap row 0 takes GL row 99.
    for (int y = 0; y < height; y++) {
        const unsigned char* p = &rgb[size_t(height - 1 - y) * size_t(width) * 3];  // GL rows run bottom-up
        for (int x = 0; x < width; x++, p += 3) {
            picture.set_pixel(x, y, velk_color(p[0], p[1], p[2]));
        }
    }
    return picture;
}

void velk_gl_window::on_paint(wxPaintEvent&) {
    // The paint DC is created even when the handler returns early, because wx expects one in every
    // paint handler.
    wxPaintDC dc(this);
    if (!IsShown() || !make_current()) {
        return;
    }
    draw_gl();
    // A paint only flushes before presenting; snapshot() waits with glFinish because it reads the
    // pixels back.
    glFlush();
    present();
}
