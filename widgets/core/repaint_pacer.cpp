#include "widgets/core/repaint_pacer.h"

int64_t repaint_pacer::changed(int64_t now_ms) {
    const int64_t next = last_paint_ms_ + spacing_ms_;
    // A clock that went back (a changed system time) must not hold the paint off for long.
    if (!waiting_ && (now_ms >= next || now_ms < last_paint_ms_)) {
        last_paint_ms_ = now_ms;
        return 0;
    }
    waiting_ = true;
    return next > now_ms ? next - now_ms : 1;
}

bool repaint_pacer::due(int64_t now_ms) {
    if (!waiting_)
        return false;
    waiting_ = false;
    last_paint_ms_ = now_ms;
    return true;
}
