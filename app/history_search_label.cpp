#include "app/history_search_label.h"

#include <algorithm>

#include <wx/stattext.h>

history_search_label::history_search_label(wxWindow* parent, wxWindow* input_line)
    : parent_(parent), input_line_(input_line) {}

void history_search_label::show(const std::string& status) {
    if (status.empty()) {
        if (label_ != nullptr)
            label_->Hide();
        return;
    }
    if (label_ == nullptr) {
        label_ = new wxStaticText(parent_, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                  wxST_NO_AUTORESIZE, "history_search");
        label_->SetBackgroundColour(wxColour(255, 255, 190));
        label_->SetForegroundColour(*wxBLACK);
    }
    label_->SetLabel(wxString::FromUTF8(status.c_str()));
    // Over the text's bottom row, as wide as the input line: placed anew each time, since the layout
    // may have moved the input line since the last search.
    const wxRect input = input_line_->GetRect();
    const int height = label_->GetBestSize().GetHeight();
    label_->SetSize(input.GetLeft(), std::max(0, input.GetTop() - height), input.GetWidth(), height);
    label_->Show();
    label_->Raise();
}

bool history_search_label::shown() const {
    return label_ != nullptr && label_->IsShown();
}

std::string history_search_label::text() const {
    return label_ != nullptr ? label_->GetLabel().utf8_string() : std::string();
}
