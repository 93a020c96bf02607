// The main window's side of the desktop notices and of its focus: whether the frame is the active
// window goes to the notices (which are raised only while it is not) and to the scripts ("focus_in",
// "focus_out"), and a notice is raised with the toolkit's notification class, which goes through the
// desktop's notification service.
#pragma once

#include <string>

#include "app/desktop_notices.h"

class wxActivateEvent;
class wxFrame;
class velk_mw_core;

class desktop_notice_glue : public desktop_notice_port {
  public:
    desktop_notice_glue(wxFrame& frame, velk_mw_core& core);
    ~desktop_notice_glue() override;
    desktop_notice_glue(const desktop_notice_glue&) = delete;
    desktop_notice_glue& operator=(const desktop_notice_glue&) = delete;

    // What the frame's activation events carry; tests call it too.
    void window_activated(bool active);
    // The notices raised, newest last (for tests; the toolkit keeps nothing to read back).
    int raised() const { return raised_; }
    const std::string& last_text() const { return last_text_; }

    void show_desktop_notice(const std::string& text) override;

  private:
    void on_activate(wxActivateEvent& event);

    wxFrame& frame_;
    velk_mw_core& core_;
    bool active_ = true;
    int raised_ = 0;
    std::string last_text_;
};
