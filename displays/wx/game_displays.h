#pragma once
// The 2D game displays the scanner window switches between (mining spider and landed surface), and
// the empty window that stands in for a 3D view (close orbit, starport) on a display without OpenGL.

#include "widgets/wx/velk_embedded_window.h"

class game_model;

class mining_spider_display : public velk_embedded_window {
  public:
    mining_spider_display(wxWindow* parent, const wxString& name, game_model& model);
    void draw(velk_bitmap& bitmap) override;

  private:
    void on_mouse(wxMouseEvent& event);
    game_model& model_;
};

class landed_surface_display : public velk_embedded_window {
  public:
    landed_surface_display(wxWindow* parent, const wxString& name, game_model& model);
    void draw(velk_bitmap& bitmap) override;

  private:
    game_model& model_;
};

// Black, with its caption (why nothing shows here) in dim grey.
class empty_display : public velk_embedded_window {
  public:
    empty_display(wxWindow* parent, const wxString& name, const char* caption);
    void draw(velk_bitmap& bitmap) override;

  private:
    const char* caption_;
};
