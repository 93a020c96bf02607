// A worker's finished job wakes a loop asleep in wait_for_socket_activity, and the wake-up is not
// lost when it comes before the wait.

#include "net/socket_wakeup.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

#include "foundation/worker_pool.h"
#include "net/socket_wait.h"

namespace {

bool readable_now(const socket_wakeup& wakeup) {
    const platform_socket handle = wakeup.handle();
    return platform_socket_wait_readable(&handle, 1, 0) > 0;
}

TEST(socket_wakeup_test, AFinishedJobEndsTheWaitAndDrainingRearmsIt) {
    socket_wakeup wakeup;
    ASSERT_TRUE(wakeup.ready());
    worker_pool workers(1);
    // The pool promises the signal after the completion is queued, not before the completion is
    // taken: the completion may be run before its signal lands. Count the signals once they are sent.
    std::atomic<int> signals_sent{0};
    workers.set_finished_signal([&] {
        wakeup.signal();
        signals_sent.fetch_add(1);
    });
    workers.submit([] {}, [] {});
    // The wait's own limit is a minute: returning long before it means the job woke it.
    const auto start = std::chrono::steady_clock::now();
    int completed = 0;
    while (completed == 0 || signals_sent.load() == 0) {
        ASSERT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
        wait_for_socket_activity(60000, wakeup.handle());
        completed += workers.run_completions();
    }
    EXPECT_TRUE(readable_now(wakeup));
    wakeup.drain();
    EXPECT_FALSE(readable_now(wakeup));
}

TEST(socket_wakeup_test, SignalsBeforeTheWaitAreOneWakeUp) {
    socket_wakeup wakeup;
    ASSERT_TRUE(wakeup.ready());
    for (int i = 0; i < 100000; ++i) wakeup.signal();  // far more than the pair holds
    EXPECT_TRUE(readable_now(wakeup));
    wakeup.drain();
    EXPECT_FALSE(readable_now(wakeup));
}

}  // namespace
