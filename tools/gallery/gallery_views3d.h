// The gallery's page of 3D views: the close-orbit display in close orbit, docked and in in-system
// travel with the pointer on a planet, and the starport display on a square and a hexagonal floor plan,
// each fed with what qvserver's default world sends (its largest system, its globes and starports).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <wx/frame.h>

struct gallery_view_pane;

class gallery_views3d_frame : public wxFrame {
  public:
    gallery_views3d_frame();
    ~gallery_views3d_frame() override;

    // Puts the pointer on a planet of the in-system view (the toolkit must have shown the frame).
    void hover_a_planet();
    // Writes views3d.png (the page composed, with the OpenGL canvases read back) and one PNG per view
    // into `folder`; false when a view could not be read back.
    bool write_shots(const wxString& folder);

  private:
    std::vector<std::unique_ptr<gallery_view_pane>> panes_;
};
