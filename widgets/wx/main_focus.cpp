#include "widgets/wx/main_focus.h"


#include <wx/eventfilter.h>
#include <wx/textctrl.h>
#include <wx/weakref.h>
#include <wx/window.h>

#include "foundation/log.h"

namespace {

wxWeakRef<wxWindow> main_window;
wxWeakRef<wxTextCtrl> input_line;
wxWeakRef<wxWindow> keyboard_owner;
bool focus_request = false;
std::function<void()> click_listener;
bool keyboard_in_region = false;

bool inside_keyboard_owner(wxWindow* window) {
    for (wxWindow* w = window; w && keyboard_owner.get(); w = w->GetParent()) {
        if (w == keyboard_owner.get())
            return true;
    }
    return false;
}

// True for `window` itself or any window under it, up to the first top-level window, which must be
// the main window: dialogs keep their own keyboard.
bool inside_main_window(wxWindow* window) {
    for (wxWindow* w = window; w; w = w->GetParent()) {
        if (w == main_window.get())
            return true;
        if (w->IsTopLevel())
            return false;
    }
    return false;
}

void give_focus_to_input() {
    if (wxTextCtrl* input = input_line.get()) {
        if (wxWindow::FindFocus() != input)
            input->SetFocus();
        focus_request = true;
    }
}

// Typing into the input line what another window received as a character.
void type_into_input(wxTextCtrl* input, const wxKeyEvent& key) {
    // The line's own character handling first: a password line or a running history search takes
    // the character itself, and what it leaves is typed here.
    wxKeyEvent copy(key);
    copy.SetEventObject(input);
    copy.SetId(input->GetId());
    if (input->GetEventHandler()->ProcessEvent(copy))
        return;
    const wxChar c = key.GetUnicodeKey();
    if (key.GetKeyCode() == WXK_BACK) {
        long from = 0, to = 0;
        input->GetSelection(&from, &to);
        if (from != to) {
            input->Remove(from, to);
        } else if (from > 0) {
            input->Remove(from - 1, from);
        }
        return;
    }
    if (c != WXK_NONE && c >= 32 && c != 127 && !key.ControlDown() && !key.AltDown())
        input->WriteText(wxString(c));
}

class key_forwarder : public wxEventFilter {
  public:
    int FilterEvent(wxEvent& event) override {
        const wxEventType type = event.GetEventType();
        const bool key = type == wxEVT_KEY_DOWN || type == wxEVT_KEY_UP || type == wxEVT_CHAR;
        if (!key && type != wxEVT_LEFT_UP)
            return Event_Skip;
        wxTextCtrl* input = input_line.get();
        wxWindow* window = wxDynamicCast(event.GetEventObject(), wxWindow);
        if (type == wxEVT_LEFT_UP && click_listener && window && inside_main_window(window))
            click_listener();
        if (!input || !window || window == input || !inside_main_window(window) || inside_keyboard_owner(window))
            return Event_Skip;
        if (type == wxEVT_LEFT_UP) {
            // After the click (a selection is complete by now), not on the press.
            transfer_focus_main(window);
            return Event_Skip;
        }
        wxKeyEvent& key_event = static_cast<wxKeyEvent&>(event);
        if (is_copy_shortcut(key_event.GetKeyCode(), key_event.ControlDown() || key_event.MetaDown()))
            return Event_Skip;
        if (type == wxEVT_CHAR) {
            // Alt with a letter that nothing took is the menu bar's (its underlined letters): left
            // unhandled, the toolkit opens the menu, as it does from the input line itself.
            if (key_event.AltDown() && !key_event.ControlDown() && !key_event.MetaDown())
                return Event_Skip;
            // The input line's key handling let this one pass as typing (below).
            type_into_input(input, key_event);
            return Event_Processed;
        }
        if (type == wxEVT_KEY_DOWN && !keyboard_in_region)
            give_focus_to_input();
        // The input line's own key handling sees the key as if it had the focus; what it lets pass
        // comes back as a character and is typed into it.
        wxKeyEvent copy(key_event);
        copy.SetEventObject(input);
        copy.SetId(input->GetId());
        bool handled = input->GetEventHandler()->ProcessEvent(copy);
        return handled && type == wxEVT_KEY_DOWN ? Event_Processed : Event_Skip;
    }
};

key_forwarder* forwarder = nullptr;

}  // namespace

void set_main_focus_target(wxWindow* main, wxTextCtrl* input) {
    main_window = main;
    input_line = input;
    focus_request = false;
    if (main && input && !forwarder) {
        forwarder = new key_forwarder();
        wxEvtHandler::AddFilter(forwarder);
    } else if ((!main || !input) && forwarder) {
        wxEvtHandler::RemoveFilter(forwarder);
        delete forwarder;
        forwarder = nullptr;
    }
}

void transfer_focus_main(wxWindow* window) {
    if (!window) {
        if (log_level > 1)
            log_printf("Error in transfer_focus_main() - null w?\n");
        return;
    }
    if (log_level > 1)
        log_printf("transfer_focus_main()\n");
    for (wxWindow* w = window; w; w = w->GetParent()) {
        if (w == main_window.get() && input_line.get()) {
            give_focus_to_input();
            return;
        }
        if (w->IsTopLevel())
            return;
    }
    if (wxWindow* parent = window->GetParent())
        parent->SetFocus();
}

bool take_focus_request() {
    bool requested = focus_request;
    focus_request = false;
    return requested;
}

bool is_copy_shortcut(int key_code, bool ctrl) {
    return ctrl && (key_code == 'C' || key_code == 'c' || key_code == WXK_INSERT || key_code == WXK_NUMPAD_INSERT);
}

void set_keyboard_owner(wxWindow* window) {
    keyboard_owner = window;
}

void set_main_click_listener(std::function<void()> listener) {
    click_listener = std::move(listener);
}

void set_keyboard_in_region(bool in_region) {
    keyboard_in_region = in_region;
}
