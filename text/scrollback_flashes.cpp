#include "text/scrollback_flashes.h"

#include <algorithm>

#include "foundation/tick_timer.h"

scrollback_flashes::scrollback_flashes(std::function<void()> background_changed,
                                       std::function<void(std::optional<velk_color>)> border_blinked)
    : background_changed_(std::move(background_changed)), border_blinked_(std::move(border_blinked)) {
    colorflash_timer_ = tick_timer_create([this](tick_timer*) { colorflash_tick(); });
}

scrollback_flashes::~scrollback_flashes() {
    colorflash_timer_->destroy();
    for (tick_timer* t : blink_timers_) t->destroy();
}

void scrollback_flashes::parse_colorflash(const char* text) {
    int64_t total = effects_.parse(text);
    if (total <= 0)
        return;
    background_ = effects_.tick(default_background_);
    // Repeating until the last effect ends (for one effect that is exactly its total of firings): a
    // counted timer sized for the first effect would strand a longer one added while it runs.
    if (!colorflash_timer_->is_running())
        colorflash_timer_->start_repeating(velk_colorflash::tick_ms);
    background_changed_();
}

void scrollback_flashes::colorflash_tick() {
    // The tick after the last effect ended shows the default background, then the timer stops.
    bool was_empty = effects_.empty();
    background_ = effects_.tick(default_background_);
    background_changed_();
    if (was_empty)
        colorflash_timer_->stop();
}

bool scrollback_flashes::colorflash_running() const {
    return colorflash_timer_->is_running();
}

void scrollback_flashes::blink_border() {
    tick_timer* timer = tick_timer_create([this](tick_timer* t) { border_tick(t); });
    blink_timers_.push_back(timer);
    timer->start_counted(20, 200);
}

void scrollback_flashes::border_tick(tick_timer* timer) {
    if (timer->fired_count() >= 19) {
        blink_timers_.erase(std::remove(blink_timers_.begin(), blink_timers_.end(), timer),
                            blink_timers_.end());
        timer->destroy();
        border_blinked_(std::nullopt);
    } else {
        border_blinked_(timer->fired_count() % 2 == 0 ? velk_color(0, 0, 0) : velk_color(255, 255, 255));
    }
}
