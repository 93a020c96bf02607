// A small OpenGL scene on the velk_gl_window base: lit spheres in the camera's default view.
#pragma once

#include "widgets/wx/velk_gl_window.h"

class gallery_gl_scene : public velk_gl_window {
  public:
    explicit gallery_gl_scene(wxWindow* parent);
    void draw_gl() override;
};
