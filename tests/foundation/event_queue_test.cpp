/*
 * Tests for the event queue, driven by the test clock so delays can be checked to the millisecond.
 * An event runs on the first run_due pass at or after its due time. Events run in posting order,
 * and events posted while a pass runs wait for the next pass. The queue takes ownership of posted
 * events and disposes of them through destroy. Posting from several threads loses or repeats
 * nothing. Periodic events come in one-shot, fixed-delay and fixed-rate modes and can be removed.
 */
#include "foundation/event_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "tests/foundation/foundation_fixture.h"

class event_queue_test : public foundation_fixture {
  protected:
    void SetUp() override {
        foundation_fixture::SetUp();
        // The clock is pinned at 1,000,000 ms, which periodic_modes uses as t0.
        velk_test_clock_set_ms(1000000);
    }
    static velk_event_queue& queue() { return velk_event_queue::instance(); }
};

TEST_F(event_queue_test, delayed_event_runs_on_the_first_pass_after_its_delay) {
    int runs = 0;
    velk_post_event([&] { runs++; }, 250);
    // Passes at +0, +50, ... +200 ms all come before the 250 ms delay.
    for (int elapsed = 0; elapsed < 250; elapsed += 50) {
        queue().run_due();
        EXPECT_EQ(runs, 0) << elapsed;
        velk_test_clock_advance_ms(50);
    }
    queue().run_due();  // exactly 250 ms later
    EXPECT_EQ(runs, 1);
    velk_test_clock_advance_ms(1000);
    queue().run_due();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(queue().pending_count(), 0);
}

TEST_F(event_queue_test, events_run_in_posting_order_and_later_posts_wait_a_pass) {
    std::string order;
    velk_post_event([&] {
        order += "a";
        // This event is posted while a pass is running, so it runs on the next pass, not after b.
        velk_post_event([&] { order += "c"; });
    });
    velk_post_event([&] { order += "b"; });
    queue().run_due();
    EXPECT_EQ(order, "ab");
    queue().run_due();
    EXPECT_EQ(order, "abc");
}

namespace {

std::string received_text;
int received_a = 0, received_b = 0, received_i = 0, null_runs = 0;

void take_text(const char* text, int a, int b) {
    received_text = text;
    received_a = a;
    received_b = b;
}
void take_int(int i) {
    received_i = i;
}
void take_nothing() {
    null_runs++;
}

// destroy counts the disposal and deletes the object, so the count shows the queue disposed of
// each event exactly once.
struct counted_event : velk_event_base {
    explicit counted_event(int* destroyed) : destroyed_(destroyed) {}
    void run() override {}
    void destroy() override {
        (*destroyed_)++;
        delete this;
    }
    int* destroyed_;
};

}  // namespace

TEST_F(event_queue_test, typed_events_carry_their_arguments_and_own_their_text) {
    char text[] = "hello";
    queue().post(new velk_event_c1_i1_i2(take_text, text, 3, -4), 0);
    text[0] = 'j';  // the event holds its own copy
    queue().post(new velk_event_i1(take_int, 77), 0);
    queue().post(new velk_event_null(take_nothing), 0);
    queue().run_due();
    EXPECT_EQ(received_text, "hello");
    EXPECT_EQ(received_a, 3);
    EXPECT_EQ(received_b, -4);
    EXPECT_EQ(received_i, 77);
    EXPECT_EQ(null_runs, 1);
}

TEST_F(event_queue_test, reset_destroys_waiting_events_without_running_them) {
    int destroyed = 0;
    queue().post(new counted_event(&destroyed), 0);
    queue().post(new counted_event(&destroyed), 5000);
    // Only the zero-delay event is due; it runs and is destroyed, and the 5000 ms one stays
    // queued.
    queue().run_due();
    EXPECT_EQ(destroyed, 1);
    queue().post(new counted_event(&destroyed), 0);
    // Reset disposes of both waiting events without running them, bringing the count from 1 to 3.
    velk_event_queue::reset_for_tests();
    EXPECT_EQ(destroyed, 3);
}

TEST_F(event_queue_test, four_posting_threads_lose_nothing_and_run_nothing_twice) {
    constexpr int threads = 4;
    constexpr int per_thread = 20000;
    std::vector<std::atomic<int>> runs(threads * per_thread);
    std::atomic<int> finished{0};
    std::vector<std::thread> posters;
    for (int t = 0; t < threads; t++) {
        posters.emplace_back([&, t] {
            for (int i = 0; i < per_thread; i++) {
                int id = t * per_thread + i;
                velk_post_event([&runs, id] { runs[id]++; });
            }
            finished++;
        });
    }
    while (finished.load() < threads) queue().run_due();
    for (auto& poster : posters) poster.join();
    queue().run_due();
    int missing = 0, doubled = 0;
    for (auto& r : runs) {
        missing += r.load() == 0;
        doubled += r.load() > 1;
    }
    EXPECT_EQ(missing, 0);
    EXPECT_EQ(doubled, 0);
    EXPECT_EQ(queue().pending_count(), 0);
}

namespace {

struct periodic_record {
    std::vector<uint64_t> fired_at;
    bool active_seen = true;
};

// Records the clock at each firing and whether the event was still marked active at that moment.
void record_firing(velk_periodic_event* event, void* user) {
    periodic_record* record = static_cast<periodic_record*>(user);
    record->fired_at.push_back(get_time_ms());
    record->active_seen = event->active;
}

}  // namespace

TEST_F(event_queue_test, periodic_modes) {
    periodic_record one_shot, fixed_delay, fixed_rate;
    queue().add_periodic(record_firing, &one_shot, 100, VELK_PERIODIC_ONE_SHOT);
    queue().add_periodic(record_firing, &fixed_delay, 100, VELK_PERIODIC_FIXED_DELAY);
    queue().add_periodic(record_firing, &fixed_rate, 100, VELK_PERIODIC_FIXED_RATE);
    // Passes at +60, +130, +190, +260, +320 ms.
    for (int step : {60, 70, 60, 70, 60}) {
        velk_test_clock_advance_ms(step);
        queue().run_due();
    }
    uint64_t t0 = 1000000;
    EXPECT_EQ(one_shot.fired_at, (std::vector<uint64_t>{t0 + 130}));
    // The one-shot event is already marked inactive when its own callback runs.
    EXPECT_FALSE(one_shot.active_seen);
    // Fixed delay: next = firing time + 100 -> fires at 130, then due 230 -> 260, then due 360.
    EXPECT_EQ(fixed_delay.fired_at, (std::vector<uint64_t>{t0 + 130, t0 + 260}));
    // Fixed rate: due 100, 200, 300 -> fires at 130, 260, 320.
    EXPECT_EQ(fixed_rate.fired_at, (std::vector<uint64_t>{t0 + 130, t0 + 260, t0 + 320}));
}

TEST_F(event_queue_test, removed_periodic_event_stops_firing) {
    periodic_record record;
    velk_periodic_event* event = queue().add_periodic(record_firing, &record, 10, VELK_PERIODIC_FIXED_RATE);
    velk_test_clock_advance_ms(10);
    queue().run_due();
    // Removed after its first firing, so the passes at +20 and +30 ms must not fire it again.
    queue().remove_periodic(event);
    velk_test_clock_advance_ms(10);
    queue().run_due();
    velk_test_clock_advance_ms(10);
    queue().run_due();
    EXPECT_EQ(record.fired_at.size(), 1u);
}
