/*
 * Drives the server main loop with recording socket passes. Each pass appends a letter to steps: r
 * for read, p for process, s for per-second and w for write. A TLS startup hook returns
 * tls_result. SetUp installs these after the fixture reset and puts the test clock on a whole
 * second. Tests can then advance it and check call order, once-a-second work, stall lines and lag
 * notices.
 */
#include "foundation/main_loop.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/event_queue.h"
#include "foundation/log_capture.h"
#include "tests/foundation/foundation_fixture.h"

namespace {

// Records the order in which the loop calls the passes.
std::string steps;
bool tls_result = true;

void read_all() {
    steps += "r";
}
void process_all() {
    steps += "p";
}
void per_second() {
    steps += "s";
}
void write_all() {
    steps += "w";
}
bool tls_startup() {
    return tls_result;
}

}  // namespace

class main_loop_test : public foundation_fixture {
  protected:
    void SetUp() override {
        foundation_fixture::SetUp();
        steps.clear();
        // Reset per test so a failing TLS setting from one test does not carry over.
        tls_result = true;
        velk_socket_passes passes;
        passes.read_all = read_all;
        passes.process_all = process_all;
        passes.per_second = per_second;
        passes.write_all = write_all;
        velk_main_loop_set_socket_passes(passes);
        velk_main_loop_set_tls_startup(tls_startup);
        // 1000000000 ms, so server_now_seconds reads 1000000 and server_now_usec reads
        // 1000000000000.
        velk_test_clock_set_ms(1000000000);  // a whole second
    }
};

TEST_F(main_loop_test, startup_reports_and_fails_on_broken_tls) {
    log_capture capture;
    log_level = 3;
    EXPECT_TRUE(server_main_startup());
    EXPECT_EQ(capture.text(), "velk_server_main.info Boot complete.  Entering main loop.\n");
    EXPECT_EQ(server_now_seconds(), 1000000u);
    EXPECT_EQ(server_now_usec(), 1000000000000u);

    capture.clear();
    tls_result = false;
    // Startup asks the TLS hook each time. When the hook returns false, startup logs a hardfail
    // line and returns false.
    EXPECT_FALSE(server_main_startup());
    EXPECT_EQ(capture.text(), "velk_server_main.hardfail Boot failed, SSL startup is broken.\n");
}

TEST_F(main_loop_test, a_pass_runs_the_steps_in_order_with_per_second_work_once_a_second) {
    ASSERT_TRUE(server_main_startup());
    std::string seen_by_event;
    // The event records how far the pass had got when it ran.
    velk_post_event([&] { seen_by_event = steps; });
    server_main_loop_pass();
    EXPECT_EQ(steps, "rpw");
    EXPECT_EQ(seen_by_event, "rp");  // events run after processing, before the writes
    steps.clear();
    // 999 ms more stays inside the same second, so no s appears. The next 1 ms completes the
    // second.
    velk_test_clock_advance_ms(999);
    server_main_loop_pass();
    EXPECT_EQ(steps, "rpw");
    steps.clear();
    velk_test_clock_advance_ms(1);
    server_main_loop_pass();
    EXPECT_EQ(steps, "rpsw");
}

TEST_F(main_loop_test, stall_lines_only_beyond_one_second_at_any_level) {
    ASSERT_TRUE(server_main_startup());
    log_capture capture;
    // Stall lines show even at level 0 and carry no module prefix.
    log_level = 0;
    velk_test_clock_advance_ms(900);
    server_main_loop_pass();
    EXPECT_EQ(capture.text(), "");
    // 900 ms is quiet and 1500 ms prints with three decimals. The 20 ms pass afterwards is quiet
    // again, so each stall is judged from the previous pass.
    velk_test_clock_advance_ms(1500);
    server_main_loop_pass();
    EXPECT_EQ(capture.text(), "Main loop stall detected - 1.500 seconds.\n");
    capture.clear();
    velk_test_clock_advance_ms(20);
    server_main_loop_pass();
    EXPECT_EQ(capture.text(), "");
}

TEST_F(main_loop_test, a_five_second_jump_gives_one_lag_notify_and_one_per_second_run) {
    ASSERT_TRUE(server_main_startup());
    server_main_loop_pass();
    log_capture capture;
    log_level = 3;
    steps.clear();
    velk_test_clock_advance_ms(5000);
    // A 5 s jump runs the per-second pass once, not five times, and adds one lag notice beside the
    // stall line.
    server_main_loop_pass();
    EXPECT_EQ(steps, "rpsw");
    EXPECT_EQ(capture.text(),
              "Main loop stall detected - 5.000 seconds.\n"
              "velk_server_main.info Server main loop lag detect - time skip of 5 seconds.\n");
    capture.clear();
    steps.clear();
    velk_test_clock_advance_ms(1000);
    server_main_loop_pass();
    EXPECT_EQ(steps, "rpsw");
    EXPECT_EQ(capture.text(), "");
}

TEST_F(main_loop_test, passes_without_plugged_in_sockets_still_drain_events) {
    // Clears the installed passes so only the event queue is left to run.
    server_main_loop_reset_for_tests();
    int runs = 0;
    velk_post_event([&] { runs++; });
    server_main_loop_pass();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(steps, "");
}
