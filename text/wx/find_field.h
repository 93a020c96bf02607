// The find field over a scrollback window: a strip with the text entry, what is searched and how
// the search went. Typing searches back from the newest line, Enter steps to older matches and
// Shift+Enter to newer ones, Escape (or Ctrl+End) closes. The search is scrollback_finder's; this
// strip only forwards the keys and shows the outcome.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include <wx/panel.h>
#include <wx/weakref.h>

class scrollback_finder;
#include "text/wx/velk_textctrl.h"
class wxStaticText;
class wxTextCtrl;
class wxKeyEvent;
class wxCommandEvent;

struct find_field_links {
    std::function<void()> closed;         // after Escape: the owner lays out again and refocuses
    std::function<void()> switch_target;  // Ctrl+F while open: search another scrollback
    std::function<void()> outcome_shown;  // after each search or step: the owner may speak the match
};

class find_field : public wxPanel {
  public:
    find_field(wxWindow* parent, find_field_links links);
    ~find_field() override;

    // Opens on `target` (or moves there while open, searching it for the same text); `what` names
    // it for the player ("main text", "channel ooc").
    void open_on(velk_textctrl* target, const std::string& what);
    // Drops the highlight and returns the target to its newest text; hides the strip.
    void close();
    bool is_open() const { return open_; }
    velk_textctrl* target() const { return target_.get(); }
    wxTextCtrl* entry() const { return entry_; }
    const scrollback_finder* finder() const { return finder_.get(); }
    // The text typed, as the player would: the field searches after each change.
    void set_query(const std::string& text);
    // Enter (older) or Shift+Enter (newer).
    void step(bool older);
    std::string status() const;

    static int strip_height();

  private:
    void on_text(wxCommandEvent& event);
    void on_key(wxKeyEvent& event);
    void show_outcome();
    // False (and the field closed) when the scrollback it searched has gone (a cleared channel tab).
    bool target_alive();

    find_field_links links_;
    wxStaticText* label_ = nullptr;
    wxTextCtrl* entry_ = nullptr;
    wxStaticText* status_ = nullptr;
    std::unique_ptr<scrollback_finder> finder_;
    wxWeakRef<velk_textctrl> target_;
    bool open_ = false;
};
