// The scrollback's flashes: the timed background colour effects ("colorflash", their arithmetic in
// velk_colorflash) with the background they give the text, and the border's black-and-white blink.
// Both run on the main loop's tick timers; each step goes to the owner through a callback.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "text/velk_colorflash.h"
#include "widgets/core/velk_color.h"

class tick_timer;

class scrollback_flashes {
  public:
    // `background_changed`: background() has a new colour. `border_blinked`: the ring colour of this
    // step of a blink, or none once the blink is over.
    scrollback_flashes(std::function<void()> background_changed,
                       std::function<void(std::optional<velk_color> ring)> border_blinked);
    ~scrollback_flashes();
    scrollback_flashes(const scrollback_flashes&) = delete;
    scrollback_flashes& operator=(const scrollback_flashes&) = delete;

    // The background without a flash; the current one becomes it too.
    void set_default_background(velk_color background) {
        background_ = background;
        default_background_ = background;
    }
    velk_color default_background() const { return default_background_; }
    // The background the text sits on now.
    velk_color background() const { return background_; }

    // Adds an effect ("start end duration [colour duration]..."); a refused argument changes nothing.
    void parse_colorflash(const char* text);
    bool colorflash_running() const;

    // Ten black-and-white blinks of the border, 200 ms a step.
    void blink_border();

  private:
    void colorflash_tick();
    void border_tick(tick_timer* timer);

    std::function<void()> background_changed_;
    std::function<void(std::optional<velk_color>)> border_blinked_;
    velk_color background_{0, 0, 0};
    velk_color default_background_{0, 0, 0};
    velk_colorflash effects_;
    tick_timer* colorflash_timer_ = nullptr;
    std::vector<tick_timer*> blink_timers_;
};
