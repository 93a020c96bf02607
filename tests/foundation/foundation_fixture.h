#pragma once
// Puts every process-wide piece of the foundation back to its start state around a test.

#include <gtest/gtest.h>

#include "foundation/clock.h"
#include "foundation/event_queue.h"
#include "foundation/log.h"
#include "foundation/main_loop.h"
#include "foundation/test_resets.h"
#include "foundation/tick_timer.h"

class foundation_fixture : public ::testing::Test {
  protected:
    void SetUp() override { reset_all(); }
    void TearDown() override { reset_all(); }

    static void reset_all() { reset_process_state_for_tests(); }
};
