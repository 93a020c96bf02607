// Events posted per second by 4 threads while the main thread drains the queue, as the main loop
// does. Each iteration posts `events_per_thread` events from every thread and ends when all ran.

#include <benchmark/benchmark.h>

#include <atomic>
#include <thread>
#include <vector>

#include "foundation/event_queue.h"

namespace {

constexpr int posting_threads = 4;
constexpr int events_per_thread = 250000;

// Each posted event adds one here when the queue runs it. Relaxed ordering is enough because only
// the count is read, and only as the drain loop's end condition.
std::atomic<long> events_run{0};

void count_event(int) {
    events_run.fetch_add(1, std::memory_order_relaxed);
}

template <class Post>
void run_round(Post post) {
    velk_event_queue& queue = velk_event_queue::instance();
    // This is reset before any poster starts, so the drain loop's target counts only this round's
    // events.
    events_run = 0;
    std::vector<std::thread> posters;
    for (int t = 0; t < posting_threads; t++)
        posters.emplace_back([post] {
            for (int i = 0; i < events_per_thread; i++) post(i);
        });
    const long total = static_cast<long>(posting_threads) * events_per_thread;
    while (events_run.load(std::memory_order_relaxed) < total) queue.run_due();
    for (auto& poster : posters) poster.join();
}

void bm_post_plain_events(benchmark::State& state) {
    for (auto _ : state)
        run_round([](int i) { velk_event_queue::instance().post(new velk_event_i1(count_event, i), 0); });
    state.SetItemsProcessed(state.iterations() * posting_threads * events_per_thread);
}

void bm_post_function_events(benchmark::State& state) {
    for (auto _ : state) run_round([](int i) { velk_post_event([i] { count_event(i); }); });
    state.SetItemsProcessed(state.iterations() * posting_threads * events_per_thread);
}

BENCHMARK(bm_post_plain_events)
    ->Name("post_4_threads/velk_event_i1")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(bm_post_function_events)
    ->Name("post_4_threads/velk_post_event")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
