// The base of the OpenGL displays: a GL canvas with its context, a name and a camera.
#pragma once

#include <string>
#include <vector>

#include <wx/glcanvas.h>

#include "widgets/core/velk_bitmap.h"
#include "widgets/core/velk_gl_camera.h"
#include "widgets/core/velk_widget_registry.h"

// The attribute list chosen once at boot (empty: the toolkit's defaults). The list is copied and
// must end with 0 as the toolkit expects.
void velk_gl_set_attributes(const std::vector<int>& attributes);
const std::vector<int>& velk_gl_attributes();

// Whether this display can show OpenGL windows with that attribute list (the toolkit's defaults when
// it is empty). Asked once, then remembered; tests may force the answer (-1 asks again).
bool velk_gl_available();
void velk_gl_force_available_for_tests(int available);

class velk_gl_window : public wxGLCanvas, public velk_widget_listener {
  public:
    velk_gl_window(wxWindow* parent, wxWindowID id, const wxString& name,
                   const wxPoint& position = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                   long style = 0);
    ~velk_gl_window() override;

    // Viewport, identity matrices, colour material, depth test (less-or-equal), nicest perspective.
    // The context must be current (make_current()).
    void init_gl();
    bool make_current();
    // False when the rendering context could not be made; such a window never draws.
    bool context_ok() const;

    void set_fov(double degrees);
    void set_clip(double near_plane, double far_plane);
    void set_eye(double x, double y, double z);
    void set_target(const velk_gl_vector& centre, const velk_gl_vector& up);
    double apparent_size_pixels(const velk_gl_vector& point, double size) const;
    const velk_gl_camera& camera() const { return camera_; }

    virtual void set_size(int width, int height);
    virtual void set_position_and_size(int x, int y, int width, int height);
    void set_tooltip(const std::wstring& text);

    // Draws a frame as a paint does and reads it back before presenting it: the picture the canvas
    // shows, for screenshots composed from the windows' own drawings (a GL canvas is not in the
    // toolkit's copy of the screen). A 0 x 0 bitmap when the window cannot draw now (hidden, no context).
    velk_bitmap snapshot();

    // Derived displays draw here (context current), present (swap buffers) after the flush.
    virtual void draw_gl() {}
    virtual void present() { SwapBuffers(); }
    virtual void gl_size_changed(bool size_changed) {}
    virtual void gl_button_font_changed() {}
    virtual void gl_text_font_changed() {}
    virtual void gl_theme_changed() {}

    kind_t listener_kind() const override { return gl_window; }
    void on_button_font_changed() override { gl_button_font_changed(); }
    void on_text_font_changed() override { gl_text_font_changed(); }
    void on_theme_changed() override { gl_theme_changed(); }
    void on_tooltips_changed() override { apply_tooltip(); }

  private:
    void load_projection();
    void load_model_view();
    void apply_tooltip();
    void on_paint(wxPaintEvent& event);

    wxGLContext* context_ = nullptr;
    velk_gl_camera camera_;
    std::wstring tooltip_text_;
};
