/*
 * Checks that worker_pool runs each job's work on its own threads but runs its completion only on
 * the thread that calls run_completions. A job that blocks must not hold up the others, and
 * destroying the pool must drop queued jobs and every completion not yet run. unfinished() counts
 * a submitted job until its completion has run.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <thread>
#include <vector>

#include "foundation/worker_pool.h"
#include "tests/support/pump_until.h"

namespace {

// Runs completions until `done` holds or a few seconds pass.
bool pump_until(worker_pool& pool, const std::function<bool()>& done) {
    // Each pump step runs pending completions and then sleeps 1 ms, giving up after 10 seconds.
    return ::pump_until(
        done,
        [&pool] {
            pool.run_completions();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        },
        std::chrono::seconds(10));
}

TEST(WorkerPool, WorkRunsAwayAndCompletionsOnTheCallingThreadOnlyWhenAsked) {
    worker_pool pool(2);
    const std::thread::id main_thread = std::this_thread::get_id();
    std::atomic<bool> work_done{false};
    std::thread::id work_thread, completion_thread;
    int completions = 0;
    pool.submit(
        [&] {
            work_thread = std::this_thread::get_id();
            work_done = true;
        },
        [&] {
            completion_thread = std::this_thread::get_id();
            ++completions;
        });
    while (!work_done) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // A short wait after the work ends gives any completion that would run by itself the chance to
    // show up before the count is checked.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(completions, 0) << "completions wait for run_completions";
    // The job counts as unfinished after its work ends, until its completion has run.
    EXPECT_EQ(pool.unfinished(), 1u);
    ASSERT_TRUE(pump_until(pool, [&] { return completions == 1; }));
    EXPECT_NE(work_thread, main_thread);
    EXPECT_EQ(completion_thread, main_thread);
    EXPECT_EQ(pool.unfinished(), 0u);
}

TEST(WorkerPool, ASlowJobDoesNotHoldUpTheOthers) {
    worker_pool pool(2);
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::vector<int> finished;
    // The first job waits on the shared future, which it holds by value, and so keeps one of the
    // two workers busy.
    pool.submit([released] { released.wait(); }, [&] { finished.push_back(0); });
    for (int i = 1; i <= 5; ++i) pool.submit([] {}, [&finished, i] { finished.push_back(i); });
    ASSERT_TRUE(pump_until(pool, [&] { return finished.size() == 5; }));
    // With one worker free, the five quick jobs run and complete in the order they were submitted.
    EXPECT_EQ(finished, (std::vector<int>{1, 2, 3, 4, 5})) << "one free worker takes them in order";
    release.set_value();
    ASSERT_TRUE(pump_until(pool, [&] { return finished.size() == 6; }));
    // The blocked job's completion arrives last, once it is released.
    EXPECT_EQ(finished.back(), 0);
}

TEST(WorkerPool, DestroyedWithJobsWaitingDropsTheirCompletions) {
    std::atomic<int> ran{0};
    int completed = 0;
    std::promise<void> release;
    std::thread releaser;
    {
        // With a single worker, the first job occupies it and the three jobs after it stay queued.
        worker_pool pool(1);
        std::shared_future<void> released = release.get_future().share();
        std::atomic<bool> started{false};
        pool.submit(
            [&, released] {
                started = true;
                released.wait();
                ++ran;
            },
            [&] { ++completed; });
        for (int i = 0; i < 3; ++i) pool.submit([&] { ++ran; }, [&] { ++completed; });
        while (!started) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Released only once the pool is being destroyed: the queued jobs are gone by then.
        releaser = std::thread([&] {
            // The 50 ms wait lets the pool's destructor begin while the first job still blocks.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            release.set_value();
        });
    }
    // Joined after the pool's scope ends, so the release happens while the pool is being
    // destroyed.
    releaser.join();
    EXPECT_EQ(ran.load(), 1) << "the running job ends; the queued ones never start";
    // No completion runs at all, not even the running job's, because run_completions is never
    // called.
    EXPECT_EQ(completed, 0);
}

}  // namespace
