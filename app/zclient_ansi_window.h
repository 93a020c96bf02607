// The client family's text displays: a URL click and a middle click (which pastes the clipboard into
// the command line) go where their owner says. The main window's text window is a
// velk_main_ansi_display.
#pragma once

#include <functional>
#include <string>

#include "text/wx/velk_ansi_display.h"

struct zclient_display_links {
    std::function<void(const std::string& url)> open_url;
    std::function<void()> middle_click;
};

class zclient_ansi_window : public velk_ansi_display {
  public:
    zclient_ansi_window(wxWindow* parent, wxWindowID id, const wxString& name, zclient_display_links links);
    void handle_url_click(const std::string& url) override;
    void handle_middle_mouse_click() override;
    void notify_scroll_lock_change(int following) override {}

  private:
    zclient_display_links links_;
};

class velk_main_ansi_display : public zclient_ansi_window {
  public:
    velk_main_ansi_display(wxWindow* parent, wxWindowID id, zclient_display_links links)
        : zclient_ansi_window(parent, id, "", std::move(links)) {
        set_accessible(velk_accessible_role::terminal, "Game text");
    }
};
