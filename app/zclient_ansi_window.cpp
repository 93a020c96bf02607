#include "app/zclient_ansi_window.h"

#include "app/velk_mw.h"

zclient_ansi_window::zclient_ansi_window(wxWindow* parent, wxWindowID id, const wxString& name)
    : velk_ansi_display(parent, id, name) {}

void zclient_ansi_window::handle_url_click(const std::string& url) {
    if (velk_mw* mw = velk_mw::instance()) {
        mw->core().open_url(url.c_str());
    }
}

void zclient_ansi_window::handle_middle_mouse_click() {
    if (velk_mw* mw = velk_mw::instance()) {
        mw->text().paste_into_command_line();
    }
}
