#pragma once
// The 2D game displays the scanner window switches between, and the empty window that stands in for
// the displays that are not built yet (the close-orbit and starport 3D views).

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

// Black, with the name of what will show here in dim grey.
class empty_display : public velk_embedded_window {
  public:
    empty_display(wxWindow* parent, const wxString& name, const char* caption);
    void draw(velk_bitmap& bitmap) override;

  private:
    const char* caption_;
};
