// The timed background-colour flash ("colorflash") of the scrollback: parsing its argument and the
// per-tick colour arithmetic. Pure state; the text control owns the timer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "widgets/core/velk_color.h"

// RRGGBB from the first six characters; black (and a warning at debug level above 1) when there are
// fewer than six or one is not a hex digit.
velk_color GetColorFromHexString(const char* text);

class velk_colorflash {
  public:
    static constexpr int tick_ms = 60;

    // Adds one effect from "start end duration [colour duration]...". Returns the number of timer
    // firings the effect needs (the sum of duration + 1 over its segments), or 0 when the argument
    // was refused ("bad duration") and nothing was added.
    int64_t parse(const char* text);

    // The colour of this tick (per-channel maximum over the effects, or `default_background` when
    // none is left), then advances every effect by one tick.
    velk_color tick(velk_color default_background);

    bool empty() const { return effects_.empty(); }
    size_t effect_count() const { return effects_.size(); }
    void clear() { effects_.clear(); }

  private:
    struct segment {
        velk_color target;
        int duration = 0;
        int elapsed = 0;
    };
    struct effect {
        velk_color start;
        std::vector<segment> segments;
        size_t current = 0;
    };
    std::vector<effect> effects_;  // newest first
};
