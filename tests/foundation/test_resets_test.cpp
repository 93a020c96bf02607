// The one reset of process-wide state: every registered reset runs, higher layers first.
#include "foundation/test_resets.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/event_queue.h"
#include "foundation/log.h"
#include "foundation/main_loop.h"

namespace {
std::string order;
void app_reset() {
    order += "app ";
}
void net_reset() {
    order += "net ";
}
void foundation_reset() {
    order += "foundation ";
}

// Registered out of order on purpose: the layers decide, not the order of the files.
const bool registered =
    register_reset_for_tests(reset_layer::net, "test net", &net_reset) &&
    register_reset_for_tests(reset_layer::foundation, "test foundation", &foundation_reset) &&
    register_reset_for_tests(reset_layer::app, "test app", &app_reset);
}  // namespace

TEST(test_resets, run_every_registered_reset_higher_layers_first) {
    ASSERT_TRUE(registered);
    order.clear();
    reset_process_state_for_tests();
    EXPECT_EQ(order, "app net foundation ");
}

TEST(test_resets, put_the_foundation_back_to_its_start) {
    log_level = 3;
    int ran = 0;
    velk_post_event([&ran] { ++ran; });
    reset_process_state_for_tests();
    EXPECT_EQ(log_level, 1);
    velk_event_queue::instance().run_due();
    EXPECT_EQ(ran, 0) << "a posted event does not survive the reset";
}
