/*
 * A panel strip, hidden until open_on, that ties a text entry to a scrollback_finder over a
 * velk_textctrl's model. Typing reaches the finder through on_text, Enter and Shift+Enter through
 * step, and every outcome goes to show_outcome, which copies the finder's status text into the
 * strip and calls outcome_shown. The target is held as a weak reference; target_alive is checked
 * before each finder use and, once the window has gone, drops the finder and hides the strip.
 * While open the strip is set as keyboard owner, and that is cleared on close, on a gone target
 * and in the destructor.
 */
#include "text/wx/find_field.h"

#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "text/scrollback_finder.h"
#include "text/wx/velk_textctrl.h"
#include "widgets/wx/main_focus.h"

find_field::find_field(wxWindow* parent, find_field_links links)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "find field"),
      links_(std::move(links)) {
    SetBackgroundColour(wxColour(32, 32, 32));
    label_ = new wxStaticText(this, wxID_ANY, "Find in main text:");
    label_->SetForegroundColour(*wxWHITE);
    entry_ = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(260, -1),
                            wxTE_PROCESS_ENTER, wxDefaultValidator, "find entry");
    status_ = new wxStaticText(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(240, -1));
    status_->SetForegroundColour(wxColour(255, 255, 0));
    auto* hint = new wxStaticText(this, wxID_ANY, "Enter: older   Shift+Enter: newer   Esc: close");
    hint->SetForegroundColour(wxColour(160, 160, 160));
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(label_, 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 6);
    row->Add(entry_, 0, wxALIGN_CENTER_VERTICAL);
    row->Add(status_, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 8);
    row->AddStretchSpacer();
    row->Add(hint, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    SetSizer(row);
    // SetValue (set_query) raises this event, while ChangeValue in open_on does not.
    entry_->Bind(wxEVT_TEXT, &find_field::on_text, this);
    entry_->Bind(wxEVT_KEY_DOWN, &find_field::on_key, this);
    // Enter arrives as a text-enter event with wxTE_PROCESS_ENTER; the key handler takes it first.
    entry_->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { step(!wxGetKeyState(WXK_SHIFT)); });
    // The strip stays hidden until open_on shows it.
    Hide();
}

find_field::~find_field() {
    set_keyboard_owner(nullptr);
}

int find_field::strip_height() {
    return 30;
}

void find_field::open_on(velk_textctrl* target, const std::string& what) {
    if (target == nullptr)
        return;
    label_->SetLabel(wxString::From8BitData(("Find in " + what + ":").c_str()));
    if (!finder_ || target_.get() == nullptr) {
        // Nothing of a scrollback that has gone may be touched: a new finder.
        finder_ = std::make_unique<scrollback_finder>(target->model());
    } else if (target != target_.get()) {
        finder_->set_model(target->model());  // the same text, searched in the other scrollback
    }
    target_ = target;
    // Only a fresh opening clears the entry and the query; moving to another target while open
    // keeps the typed text, so the same text is searched there.
    if (!open_) {
        entry_->ChangeValue(wxEmptyString);
        finder_->query_changed("");
    }
    open_ = true;
    Show();
    Layout();
    set_keyboard_owner(this);
    entry_->SetFocus();
    // Selecting all makes the next typed character replace the previous query.
    entry_->SelectAll();
    show_outcome();
}

void find_field::close() {
    if (!open_)
        return;
    open_ = false;
    // A gone target is left untouched; only the strip is hidden.
    if (finder_ && target_.get() != nullptr) {
        finder_->close();
        target_->refresh();
    }
    set_keyboard_owner(nullptr);
    Hide();
}

bool find_field::target_alive() {
    if (target_.get() != nullptr)
        return true;
    // The finder's model went with its window: drop it unused.
    finder_.reset();
    if (open_) {
        open_ = false;
        set_keyboard_owner(nullptr);
        Hide();
        // The owner is told just as after Escape, since the strip closed itself here.
        if (links_.closed)
            links_.closed();
    }
    return false;
}

void find_field::set_query(const std::string& text) {
    entry_->SetValue(wxString::FromUTF8(text.c_str()));  // sends the text event
}

void find_field::step(bool older) {
    if (!finder_ || !target_alive())
        return;
    older ? finder_->older() : finder_->newer();
    show_outcome();
}

std::string find_field::status() const {
    return status_->GetLabel().ToStdString();
}

void find_field::on_text(wxCommandEvent&) {
    if (!finder_ || !target_alive())
        return;
    // The scrollback holds UTF-8, as the query is written here.
    const wxString query = entry_->GetValue();  // alive while its UTF-8 is read
    finder_->query_changed(query.utf8_string());
    show_outcome();
}

void find_field::on_key(wxKeyEvent& event) {
    const int key = event.GetKeyCode();
    // RawControlDown counts the physical Ctrl key where ControlDown maps to another modifier.
    const bool ctrl = event.ControlDown() || event.RawControlDown();
    if (key == WXK_ESCAPE || (ctrl && (key == WXK_END || key == WXK_NUMPAD_END))) {
        close();
        // close() itself never calls closed, so the key handler calls it after closing.
        if (links_.closed)
            links_.closed();
        return;
    }
    if (key == WXK_RETURN || key == WXK_NUMPAD_ENTER) {
        step(!event.ShiftDown());
        return;
    }
    // Ctrl+F is consumed, not skipped, so the entry never sees it.
    if (ctrl && (key == 'F' || key == 'f')) {
        if (links_.switch_target)
            links_.switch_target();
        return;
    }
    // All other keys go on to the entry for normal typing.
    event.Skip();
}

void find_field::show_outcome() {
    if (!finder_)
        return;
    status_->SetLabel(finder_->status_text());
    Layout();
    if (links_.outcome_shown)
        links_.outcome_shown();
}
