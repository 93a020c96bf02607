/*
 * The window's side of desktop notices. Construction makes this object the notices' port and binds
 * frame activation; destruction undoes both. Each activation change goes to the notices and to the
 * scripting focus hook. A notice is raised with wxNotificationMessage, titled with the frame's
 * title.
 */
#include "app/desktop_notice_glue.h"

#include <wx/frame.h>
#include <wx/notifmsg.h>

#include "app/velk_mw_core.h"
#include "foundation/log.h"

desktop_notice_glue::desktop_notice_glue(wxFrame& frame, velk_mw_core& core) : frame_(frame), core_(core) {
    core_.notices().set_port(this);
    frame_.Bind(wxEVT_ACTIVATE, &desktop_notice_glue::on_activate, this);
}

desktop_notice_glue::~desktop_notice_glue() {
    frame_.Unbind(wxEVT_ACTIVATE, &desktop_notice_glue::on_activate, this);
    core_.notices().set_port(nullptr);
}

void desktop_notice_glue::on_activate(wxActivateEvent& event) {
    window_activated(event.GetActive());
    // Skip lets the frame's own activation handling run as well.
    event.Skip();
}

void desktop_notice_glue::window_activated(bool active) {
    // The toolkit may repeat an activation; the scripts hear each change once.
    if (active == active_)
        return;
    // active_ starts true, as desktop_notices does, so the first event passed on is a real move
    // away from the window.
    active_ = active;
    core_.notices().set_window_active(active);
    core_.scripting().focus_changed(active);
}

void desktop_notice_glue::show_desktop_notice(const std::string& text) {
    // Counted before showing, so a notice the desktop refuses still counts in raised().
    raised_++;
    last_text_ = text;
    wxNotificationMessage notice(frame_.GetTitle(), wxString::FromUTF8(text.c_str()), &frame_);
    // A refused notice is not retried; it is only logged at log level 1 or more.
    if (!notice.Show(wxNotificationMessage::Timeout_Auto) && log_level >= 1)
        log_printf("desktop_notice_glue: the desktop did not take the notice '%.80s'.\n", text.c_str());
}
