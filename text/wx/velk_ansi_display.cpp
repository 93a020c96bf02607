/*
 * Builds the ANSI display with its colour model bound to the window's own model; the channel
 * variant also turns border drawing on.
 */
#include "text/wx/velk_ansi_display.h"

velk_ansi_display::velk_ansi_display(wxWindow* parent, wxWindowID id, const wxString& name,
                                     const wxPoint& position, const wxSize& size)
    : velk_textctrl(parent, id, name, position, size), ansi_(model()) {}

velk_channel_display::velk_channel_display(wxWindow* parent, wxWindowID id, const wxString& name)
    : velk_ansi_display(parent, id, name) {
    model().set_draw_border(true, true);
}
