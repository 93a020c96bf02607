// The base of the main window: a top-level frame with the framework's internal name.
#pragma once

#include <wx/frame.h>

class velk_frame : public wxFrame {
  public:
    // The frame's internal name is "velk frame " followed by `name`.
    velk_frame(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& position,
               const wxSize& size, long style = wxDEFAULT_FRAME_STYLE, const wxString& name = wxEmptyString);
};
