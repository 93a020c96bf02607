/*
 * Drives tick timers with tick_timers_advance in 20 ms ticks and checks on which ticks callbacks
 * run and how timers move between the running and parked counts. A created timer starts parked,
 * starting it makes it run, and a counted timer parks again once its count is spent. A timer
 * destroyed while running, or from inside its own callback, stays readable until the next tick
 * frees it.
 */
#include "foundation/tick_timer.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/foundation/foundation_fixture.h"

class tick_timer_test : public foundation_fixture {};

namespace {

// Runs `ticks` application ticks of 20 ms and returns the ticks (1-based) on which `fired` grew.
std::vector<int> ticks_that_fired(int ticks, const int& fired) {
    // `fired` is read by reference, so increments made by the callback during each advance are
    // seen between ticks.
    std::vector<int> result;
    for (int t = 1; t <= ticks; t++) {
        int before = fired;
        tick_timers_advance(20);
        if (fired != before)
            result.push_back(t);
    }
    return result;
}

}  // namespace

TEST_F(tick_timer_test, counted_timer_fires_first_tick_then_every_period_then_parks) {
    int fired = 0;
    tick_timer* timer = tick_timer_create([&](tick_timer*) { fired++; });
    EXPECT_EQ(tick_timers_parked_count(), 1);
    timer->start_counted(3, 100);
    EXPECT_EQ(tick_timers_parked_count(), 0);
    // start_counted(3, 100) fires at once on tick 1 and then every 100 ms, which is five 20 ms
    // ticks: ticks 1, 6 and 11, and then never again.
    EXPECT_EQ(ticks_that_fired(30, fired), (std::vector<int>{1, 6, 11}));
    EXPECT_FALSE(timer->is_running());
    EXPECT_EQ(tick_timers_parked_count(), 1);
    EXPECT_EQ(tick_timers_running_count(), 0);
    // fired_count() is expected to read 2 once the three calls are done.
    EXPECT_EQ(timer->fired_count(), 2);

    // With a count of 1, only the first tick fires, whatever the period.
    timer->start_counted(1, 40);  // a parked timer can start again
    EXPECT_EQ(ticks_that_fired(10, fired), (std::vector<int>{1}));
    timer->destroy();
    EXPECT_EQ(tick_timers_parked_count(), 0);
}

TEST_F(tick_timer_test, repeating_timer_fires_at_most_once_per_tick) {
    int fired = 0;
    tick_timer* timer = tick_timer_create([&](tick_timer*) { fired++; });
    timer->start_repeating(10);  // shorter than the tick
    // A 10 ms period is shorter than the 20 ms tick, yet the callback runs once per tick, not
    // twice.
    EXPECT_EQ(ticks_that_fired(5, fired), (std::vector<int>{1, 2, 3, 4, 5}));
    timer->stop();
    EXPECT_EQ(ticks_that_fired(3, fired), std::vector<int>{});
    EXPECT_EQ(tick_timers_parked_count(), 1);
}

TEST_F(tick_timer_test, destroyed_inside_its_callback_is_freed_on_the_next_tick) {
    int fired = 0;
    // The callback destroys its own timer and then reads its period, which must still hold the
    // value it was started with.
    tick_timer* timer = tick_timer_create([&](tick_timer* self) {
        fired++;
        self->destroy();
        EXPECT_EQ(self->period, 40);  // still alive during the walk
    });
    timer->start_repeating(40);
    tick_timers_advance(20);
    EXPECT_EQ(fired, 1);
    // The timer still counts as running until the next tick walks the list and frees it.
    EXPECT_EQ(tick_timers_running_count(), 1);
    tick_timers_advance(20);
    EXPECT_EQ(tick_timers_running_count(), 0);
    EXPECT_EQ(tick_timers_parked_count(), 0);
    EXPECT_EQ(fired, 1);
}

namespace {

struct plain_record {
    int calls = 0;
    tick_timer* seen = nullptr;
};

// Plain-function form of callback: it receives the user pointer given at creation together with
// the firing timer.
void plain_callback(void* user, tick_timer* timer) {
    plain_record* record = static_cast<plain_record*>(user);
    record->calls++;
    record->seen = timer;
}

}  // namespace

TEST_F(tick_timer_test, plain_callback_gets_user_data_and_timer_and_stop_before_start_parks) {
    plain_record record;
    tick_timer* timer = tick_timer_create(plain_callback, &record);
    // A newly created timer reads a period of 200 before any start sets one.
    EXPECT_EQ(timer->period, 200);
    timer->start_repeating(20);
    // Stopping before any tick has passed parks the timer with no call made.
    timer->stop();  // stopped before it ever ran
    tick_timers_advance(20);
    EXPECT_EQ(record.calls, 0);
    EXPECT_EQ(tick_timers_parked_count(), 1);
    timer->start_repeating(20);
    tick_timers_advance(20);
    EXPECT_EQ(record.calls, 1);
    EXPECT_EQ(record.seen, timer);
    timer->destroy();  // running: freed at the next tick
    tick_timers_advance(20);
    EXPECT_EQ(record.calls, 1);
    EXPECT_EQ(tick_timers_running_count(), 0);
}

TEST_F(tick_timer_test, timer_started_from_a_callback_begins_on_the_next_tick) {
    int inner_fired = 0;
    tick_timer* inner = tick_timer_create([&](tick_timer*) { inner_fired++; });
    // The outer callback starts the inner timer in the middle of a tick's walk; the inner timer
    // makes no call on that tick and starts on the next one.
    tick_timer* outer = tick_timer_create([&](tick_timer*) { inner->start_counted(2, 20); });
    outer->start_counted(1, 20);
    tick_timers_advance(20);
    EXPECT_EQ(inner_fired, 0);
    tick_timers_advance(20);
    tick_timers_advance(20);
    tick_timers_advance(20);
    // The inner timer's count of 2 is spent over the following ticks, and no more calls follow.
    EXPECT_EQ(inner_fired, 2);
}
