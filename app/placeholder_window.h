// The empty embedded window that keeps the place of a child that arrives with a later issue (the
// control-change column, the scanner tabs). It shows what the main window paints behind it, so the
// themed background and the logo look through it.
#pragma once

#include <functional>

#include "widgets/wx/velk_embedded_window.h"

class placeholder_window : public velk_embedded_window {
  public:
    // backdrop: the main window's painted background (null while there is none).
    placeholder_window(wxWindow* parent, const wxString& name, std::function<const velk_bitmap*()> backdrop);
    void draw(velk_bitmap& bitmap) override;
    void theme_changed() override { refresh(); }

  private:
    std::function<const velk_bitmap*()> backdrop_;
};
