// Spaces the repaints a window asks for when its content changes faster than anyone can read: the
// first change after a quiet spell paints at once, later ones within `spacing_ms` of the last paint
// wait together for one paint when that time is up. A flood of text is then drawn at a steady rate
// instead of at every frame the toolkit offers (each copies the window to the screen and waits for
// the display server), and the newest content is always painted in the end.
#pragma once

#include <cstdint>

class repaint_pacer {
  public:
    explicit repaint_pacer(int64_t spacing_ms) : spacing_ms_(spacing_ms) {}

    // The content changed at `now_ms`. Returns 0 when the window should repaint now; otherwise the
    // milliseconds until the repaint that is then due (a timer calls `due` after them). While a
    // repaint waits, further changes return its remaining time and need no timer of their own.
    int64_t changed(int64_t now_ms);
    // The waiting repaint's time has come: true when the window should repaint now.
    bool due(int64_t now_ms);
    // For a caller that looks on a steady tick instead of setting a timer: true when a repaint waits
    // and its time has come (it then waits no longer).
    bool due_by(int64_t now_ms) { return waiting_ && now_ms >= last_paint_ms_ + spacing_ms_ && due(now_ms); }
    bool waiting() const { return waiting_; }

  private:
    int64_t spacing_ms_;
    int64_t last_paint_ms_ = INT64_MIN / 2;
    bool waiting_ = false;
};
