// The find field's state over one scrollback: what is looked for, the match in view and what the
// field says about it. Typing searches back from the newest line; Enter steps to older matches and
// Shift+Enter to newer ones, wrapping around; closing drops the highlight and returns the view to the
// newest text. The view stays frozen at each match with the match highlighted.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "text/scrollback_search.h"

class velk_textctrl_model;

class scrollback_finder {
  public:
    enum class outcome { empty, found, wrapped, not_found };

    explicit scrollback_finder(velk_textctrl_model& model) : model_(&model) {}

    // Another scrollback (a channel tab): the highlight leaves the old one, the search starts again.
    void set_model(velk_textctrl_model& model);
    velk_textctrl_model& model() const { return *model_; }

    void set_case_sensitive(bool on) { case_sensitive_ = on; }
    // The field's text changed: the newest match, searching back from the newest line.
    outcome query_changed(std::string_view text);
    outcome older();
    outcome newer();
    // The field closes: no highlight, the view follows the newest text again.
    void close();

    outcome last_outcome() const { return outcome_; }
    std::optional<text_match> current() const { return current_; }
    // What the field shows beside the text: "", "Not found", "Wrapped".
    const char* status_text() const;

  private:
    outcome show(std::optional<text_match> match, bool wrapped);
    bool current_valid() const;

    velk_textctrl_model* model_;
    scrollback_search search_;
    std::string query_;
    bool case_sensitive_ = false;
    std::optional<text_match> current_;
    uint64_t generation_ = 0;
    outcome outcome_ = outcome::empty;
};
