/*
 * Keeps each timer in one of three places: the parked registry when idle, the pending list after
 * start, or the running list that tick_timers_advance walks. Each advance moves pending timers to
 * running, fires those whose accumulated time has reached their period, and parks stopped ones.
 * Destroying a timer that is not parked only marks it, and a later advance frees it, so callbacks
 * can stop or destroy timers during a walk.
 */
#include "foundation/tick_timer.h"

#include "foundation/pointer_vector.h"
#include "foundation/test_resets.h"
#include "foundation/velk_void_pointer_container.h"

struct tick_timer_lists {
    velk_void_pointer_container parked;  // the registry of idle timers
    tick_timer* pending = nullptr;       // started since the last tick, newest first
    tick_timer* running = nullptr;

    static void free_timer(tick_timer* timer) { delete timer; }

    void park(tick_timer* timer) {
        timer->where_ = tick_timer::place::parked;
        timer->next_ = nullptr;
        parked.store(timer);
    }
};

namespace {

tick_timer_lists& lists() {
    // The lists are allocated and never freed, so they stay usable while other static objects are
    // being destroyed.
    static tick_timer_lists* instance = new tick_timer_lists();
    return *instance;
}

}  // namespace

tick_timer* tick_timer_create(tick_timer_callback callback, void* user_data) {
    tick_timer* timer = new tick_timer();
    timer->callback = callback;
    timer->user_data = user_data;
    lists().park(timer);
    return timer;
}

tick_timer* tick_timer_create(std::function<void(tick_timer*)> callback) {
    tick_timer* timer = tick_timer_create(nullptr, nullptr);
    timer->function = std::move(callback);
    return timer;
}

void tick_timer::start(int count, int period_ms, int repeat) {
    if (deleted)
        return;
    // fired starts at -1 and accumulated equals the period, so the first advance fires at once and
    // counts that as 0. A timer that is already pending or running only has its fields reset.
    fired = -1;
    max_count = count;
    accumulated = period = period_ms;
    repeating = repeat;
    idle = false;
    if (where_ == place::parked) {
        tick_timer_lists& all = lists();
        all.parked.remove(this);
        where_ = place::pending;
        next_ = all.pending;
        all.pending = this;
    }
}

void tick_timer::start_counted(int count, int period_ms) {
    start(count, period_ms, 0);
}

void tick_timer::start_repeating(int period_ms) {
    start(0, period_ms, 1);
}

void tick_timer::stop() {
    idle = true;
}

void tick_timer::destroy() {
    if (deleted)
        return;
    if (where_ == place::parked) {
        lists().parked.remove(this);
        delete this;
        return;
    }
    // A pending or running timer stays linked until an advance frees it, so it remains valid while
    // its own callback is still running.
    deleted = true;
}

void tick_timer::fire() {
    if (function)
        function(this);
    else if (callback)
        callback(user_data, this);
}

void tick_timers_advance(int ms) {
    tick_timer_lists& all = lists();
    tick_timer* pending = all.pending;
    all.pending = nullptr;
    while (pending) {
        tick_timer* timer = pending;
        pending = timer->next_;
        if (timer->deleted) {
            tick_timer_lists::free_timer(timer);
        } else if (timer->idle) {
            all.park(timer);
        } else {
            // Pending timers are newest first, so prepending each leaves the oldest at the head of
            // running; they fire in this same call.
            timer->where_ = tick_timer::place::running;
            timer->next_ = all.running;
            all.running = timer;
        }
    }
    // Callbacks may start, stop or destroy timers: starts go to the pending list and destroys only
    // mark, so the running list stays intact during the walk.
    tick_timer** link = &all.running;
    while (*link) {
        tick_timer* timer = *link;
        if (timer->deleted) {
            *link = timer->next_;
            tick_timer_lists::free_timer(timer);
            continue;
        }
        if (timer->idle) {
            *link = timer->next_;
            all.park(timer);
            continue;
        }
        if (timer->accumulated >= timer->period) {
            timer->fired++;
            timer->accumulated -= timer->period;
            timer->fire();
            // With count 3, the timer fires with fired at 0, 1 and 2 and then goes idle; count 0
            // never stops it.
            if (timer->max_count > 0 && timer->max_count == timer->fired + 1)
                timer->idle = true;
        }
        // With period 100 and 30 ms steps, accumulated reads 30, 60, 90 and 120 after successive
        // calls, so the next fire comes on the fifth call, which keeps 20.
        timer->accumulated += ms;
        link = &timer->next_;
    }
}

int tick_timers_parked_count() {
    return lists().parked.count();
}

int tick_timers_running_count() {
    int count = 0;
    // Stopped or destroyed timers that no advance has handled yet are counted here too.
    for (tick_timer* t = lists().pending; t; t = t->next_) count++;
    for (tick_timer* t = lists().running; t; t = t->next_) count++;
    return count;
}

void tick_timers_reset_for_tests() {
    tick_timer_lists& all = lists();
    for (tick_timer* list : {all.pending, all.running}) {
        while (list) {
            tick_timer* next = list->next_;
            tick_timer_lists::free_timer(list);
            list = next;
        }
    }
    all.pending = all.running = nullptr;
    pointer_vector parked;
    // The parked timers are listed into a local vector and the registry is emptied before they are
    // freed.
    all.parked.list(parked);
    all.parked.clear();
    for (void* timer : parked) tick_timer_lists::free_timer(static_cast<tick_timer*>(timer));
}

// Tests put this state back through reset_process_state_for_tests().
namespace {
// These timers belong to the foundation layer, so they are reset after the state of every higher
// layer.
[[maybe_unused]] const bool tick_timers_reset_registered =
    register_reset_for_tests(reset_layer::foundation, "tick_timers", &tick_timers_reset_for_tests);
}  // namespace
