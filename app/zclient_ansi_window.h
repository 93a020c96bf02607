// The client family's text displays: a URL click opens the browser through the main window, a middle
// click pastes the clipboard into the command line. The main window's text window is a
// velk_main_ansi_display.
#pragma once

#include "text/wx/velk_ansi_display.h"

class zclient_ansi_window : public velk_ansi_display {
  public:
    zclient_ansi_window(wxWindow* parent, wxWindowID id, const wxString& name);
    void handle_url_click(const std::string& url) override;
    void handle_middle_mouse_click() override;
    void notify_scroll_lock_change(int following) override {}
};

class velk_main_ansi_display : public zclient_ansi_window {
  public:
    velk_main_ansi_display(wxWindow* parent, wxWindowID id) : zclient_ansi_window(parent, id, "") {}
};
