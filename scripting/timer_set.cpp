/*
 * Keeps timers in a vector with increasing ids and schedules them against the time of the last
 * tick, or 0 before any tick. The first tick shifts every due time by its clock value. Each tick
 * copies out the enabled timers that came due and moves each due timer to its next period. It then
 * removes the one-shots it returned. A disabled timer keeps being rescheduled but is never
 * returned.
 */
#include "scripting/timer_set.h"

#include <algorithm>
#include <cmath>

namespace {
uint64_t period_ms(double seconds) {
    // The period is rounded to whole milliseconds after raising it to min_seconds: 0.01 becomes 50
    // ms and 1.2345 becomes 1235 ms.
    return static_cast<uint64_t>(std::llround(std::max(seconds, timer_set::min_seconds) * 1000.0));
}
}  // namespace

int timer_set::add(double seconds, bool repeat, const std::string& send, int lua_ref, bool from_script) {
    // NaN, infinity and anything above 1e7 seconds (about 115 days) are capped at 1e7.
    if (!std::isfinite(seconds) || seconds > 1e7)
        seconds = 1e7;
    timer_def timer;
    timer.id = next_id_++;
    timer.seconds = std::max(seconds, min_seconds);
    timer.repeat = repeat;
    timer.send = send;
    timer.lua_ref = lua_ref;
    timer.from_script = from_script;
    timer.due_ms = now_ms_ + period_ms(seconds);
    timers_.push_back(timer);
    return timer.id;
}

timer_def* timer_set::find_id(int id) {
    auto it = std::find_if(timers_.begin(), timers_.end(), [&](const timer_def& t) { return t.id == id; });
    return it == timers_.end() ? nullptr : &*it;
}

bool timer_set::remove(int id) {
    const size_t before = timers_.size();
    std::erase_if(timers_, [&](const timer_def& t) { return t.id == id; });
    return timers_.size() != before;
}

void timer_set::remove_script_owned(std::vector<int>* released) {
    // Every script-owned timer goes; only nonzero Lua references are handed back, for the caller
    // to release.
    std::erase_if(timers_, [&](const timer_def& t) {
        if (t.from_script && t.lua_ref && released)
            released->push_back(t.lua_ref);
        return t.from_script;
    });
}

std::vector<timer_def> timer_set::tick(uint64_t now_ms) {
    if (!started_) {
        started_ = true;
        // Timers added before the first tick were scheduled from 0. A 2 s timer gets due 2000, and
        // a first tick at 50000 moves it to 52000.
        for (auto& t : timers_) t.due_ms += now_ms - now_ms_;
    }
    now_ms_ = now_ms;
    std::vector<timer_def> due;
    for (auto& t : timers_) {
        if (t.due_ms > now_ms)
            continue;
        if (t.enabled)
            due.push_back(t);
        // A repeating timer that fell far behind (a stalled loop) fires once, not once per missed period.
        t.due_ms = std::max(t.due_ms + period_ms(t.seconds), now_ms + 1);
    }
    // Only one-shots that are in `due` are removed. A disabled one-shot that came due stays, with
    // a later due time.
    std::erase_if(timers_, [&](const timer_def& t) {
        return !t.repeat &&
               std::any_of(due.begin(), due.end(), [&](const timer_def& d) { return d.id == t.id; });
    });
    return due;
}
