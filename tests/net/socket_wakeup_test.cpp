// A worker's finished job wakes a loop asleep in wait_for_socket_activity, and the wake-up is not
// lost when it comes before the wait.

#include "net/socket_wakeup.h"

#include <gtest/gtest.h>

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
    workers.set_finished_signal([&wakeup] { wakeup.signal(); });
    workers.submit([] {}, [] {});
    // The wait's own limit is a minute: returning long before it means the job woke it.
    const auto start = std::chrono::steady_clock::now();
    while (workers.run_completions() == 0) {
        ASSERT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
        wait_for_socket_activity(60000, wakeup.handle());
        wakeup.drain();
    }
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
