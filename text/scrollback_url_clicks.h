// Left clicks on URLs in the scrollback: the process-wide switch, the URL under a clicked point, and
// the rest of such a click (its drag and its release), which starts no selection.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "text/velk_mouse_input.h"

class velk_text_store;

class scrollback_url_clicks {
  public:
    static void set_hotlinking(bool on);
    static bool hotlinking();

    struct hit {
        std::string url;
        velk_text_point start, end;  // the end offset inclusive
    };
    // The URL holding byte `offset` of `row`, while hotlinking is on.
    std::optional<hit> url_at(const velk_text_store& store, int64_t row, int64_t offset) const;

    // A URL was opened by a press: its events go nowhere else until the button is released.
    void swallow_rest_of_click() { swallowing_ = true; }
    // True when `in` belongs to such a click (the release, or any event without the button held,
    // is its last).
    bool swallows(const velk_mouse_input& in);

  private:
    bool swallowing_ = false;
};
