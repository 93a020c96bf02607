/*
 * Hands URL clicks and middle clicks from the text display to the owner's callbacks. A callback
 * left unset makes its click do nothing.
 */
#include "app/zclient_ansi_window.h"

zclient_ansi_window::zclient_ansi_window(wxWindow* parent, wxWindowID id, const wxString& name,
                                         zclient_display_links links)
    : velk_ansi_display(parent, id, name), links_(std::move(links)) {}

void zclient_ansi_window::handle_url_click(const std::string& url) {
    if (links_.open_url) {
        links_.open_url(url);
    }
}

void zclient_ansi_window::handle_middle_mouse_click() {
    if (links_.middle_click) {
        links_.middle_click();
    }
}
