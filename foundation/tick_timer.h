#pragma once
// Software timers advanced by the application tick (20 ms). A started timer fires on the first tick
// after its start and then every period; at most one firing per tick. Main thread only.

#include <functional>

class tick_timer;
typedef void (*tick_timer_callback)(void* user_data, tick_timer* timer);

class tick_timer {
  public:
    // Fires `count` times, every `period_ms`, then parks itself.
    void start_counted(int count, int period_ms);
    // Fires every `period_ms` until stopped.
    void start_repeating(int period_ms);
    // Stops firing; the timer is parked at the next tick and can be started again.
    void stop();
    // Frees the timer: at once when parked, else at the next tick (safe inside its own callback).
    void destroy();

    bool is_running() const { return !idle && !deleted; }
    // Firings since the last start minus one (-1 before the first).
    int fired_count() const { return fired; }

    // Record, as the tick algorithm uses it.
    bool deleted = false;
    bool idle = true;
    int repeating = 0;
    int fired = -1;
    int max_count = 0;
    int accumulated = 0;
    int period = 200;
    void* user_data = nullptr;
    tick_timer_callback callback = nullptr;
    std::function<void(tick_timer*)> function;  // used instead of callback when set

  private:
    friend tick_timer* tick_timer_create(tick_timer_callback, void*);
    friend tick_timer* tick_timer_create(std::function<void(tick_timer*)>);
    friend void tick_timers_advance(int);
    friend void tick_timers_reset_for_tests();
    friend int tick_timers_running_count();
    friend struct tick_timer_lists;
    tick_timer() = default;
    ~tick_timer() = default;
    void start(int count, int period_ms, int repeat);
    void fire();

    enum class place { parked, pending, running };
    place where_ = place::parked;
    tick_timer* next_ = nullptr;
};

tick_timer* tick_timer_create(tick_timer_callback callback, void* user_data);
tick_timer* tick_timer_create(std::function<void(tick_timer*)> callback);

// One application tick of `ms` milliseconds: starts pending timers, fires the due ones, frees the
// destroyed ones and parks the stopped ones.
void tick_timers_advance(int ms);

// Numbers of timers parked and running (pending starts count as running).
int tick_timers_parked_count();
int tick_timers_running_count();

// Tests only: frees every timer.
void tick_timers_reset_for_tests();
