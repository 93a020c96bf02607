// Where a sighted player sees the Ctrl+R history search: a one-line label just above the input line
// while the search runs ("History search 'ki': kill bob"), gone when it ends. It lies over the bottom
// row of the text above and takes no room in the layout; a native label, so a screen reader can read
// it too (the search is also spoken).
#pragma once

#include <string>

class wxStaticText;
class wxWindow;

class history_search_label {
  public:
    // `parent` holds both the label and `input_line`.
    history_search_label(wxWindow* parent, wxWindow* input_line);

    // Empty: the search ended and the label goes.
    void show(const std::string& status);
    bool shown() const;
    std::string text() const;

  private:
    wxWindow* parent_;
    wxWindow* input_line_;
    wxStaticText* label_ = nullptr;
};
