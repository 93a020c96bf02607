// A scrollback as a screen reader reads it (widgets/core/accessible_text.h): its logical lines, and
// as the caret the line the review outline marks with the review cursor's place in it. The window
// that shows the scrollback hands the description to the toolkit and syncs it at each repaint, so a
// flood of text costs one look per repaint.
#pragma once

#include "text/scrollback_lines.h"
#include "widgets/core/accessible_text.h"

class velk_textctrl_model;

class scrollback_accessible_text : private accessible_text_source {
  public:
    explicit scrollback_accessible_text(const velk_textctrl_model& model);
    scrollback_accessible_text(const scrollback_accessible_text&) = delete;
    scrollback_accessible_text& operator=(const scrollback_accessible_text&) = delete;

    accessible_text& text() { return text_; }

  private:
    size_t line_count() const override { return lines_.line_count(); }
    uint64_t first_line_number() const override { return lines_.first_line_number(); }
    std::string line_text(size_t index) const override { return lines_.line_text(index); }
    bool caret(uint64_t* line_number, size_t* byte_offset) const override;

    const velk_textctrl_model& model_;
    scrollback_lines lines_;
    accessible_text text_;
};
