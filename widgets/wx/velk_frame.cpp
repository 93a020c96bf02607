/*
 * Constructs the frame, passing every argument to wxFrame with its name prefixed by "velk frame ".
 */
#include "widgets/wx/velk_frame.h"

velk_frame::velk_frame(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& position,
                       const wxSize& size, long style, const wxString& name)
    : wxFrame(parent, id, title, position, size, style, "velk frame " + name) {}
