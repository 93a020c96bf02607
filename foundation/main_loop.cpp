/*
 * Holds the server loop's single state record: the socket passes and TLS hook plugged in from
 * outside, the clock readings of the current pass, and the per-second bookkeeping.
 * server_main_startup reads the clock around the TLS start-up and sets the stall and per-second
 * baselines. Each server_main_loop_pass reads the clock once, so every step and
 * server_now_seconds/usec see the same time. It then runs the steps in a fixed order, with the
 * event queue between processing and writing.
 */
#include "foundation/main_loop.h"

#include "foundation/clock.h"
#include "foundation/event_queue.h"
#include "foundation/log.h"
#include "foundation/string_buffer.h"
#include "foundation/test_resets.h"

namespace {

struct main_loop_state {
    velk_socket_passes passes;
    bool (*tls_startup)() = nullptr;
    uint64_t now_seconds = 0;
    uint64_t now_usec = 0;
    uint64_t start_usec = 0;
    uint64_t last_second = 0;
    // Microsecond clock value in seconds, as a double, from the previous pass; check_stall
    // compares each pass against it.
    double last_pass_seconds = 0;
    bool started = false;
};

main_loop_state loop;

void read_clocks() {
    loop.now_usec = get_time_usec();
    loop.now_seconds = get_time_seconds();
}

// An unset pass is skipped, which lets the loop run before the socket library plugs in.
void run_pass(void (*pass)()) {
    if (pass)
        pass();
}

// A pass that comes more than a second after the previous one (or the clock went back) is logged
// whatever the debug level.
void check_stall() {
    double now = static_cast<double>(loop.now_usec) / 1000000.0;
    double gap = now - loop.last_pass_seconds;
    // Passes at 10.2 s and 11.5 s give a gap of 1.300 and a stall line; log_printf ignores
    // log_level.
    if (gap > 1.0 || gap < -1.0)
        log_printf("Main loop stall detected - %.3f seconds.\n", gap);
    loop.last_pass_seconds = now;
}

// Runs per_second once per change of the clock second, however many seconds passed. With
// last_second 100 and now 104, it runs once, reports a skip of 4 seconds at INFO and sets
// last_second to 104.
void run_per_second() {
    if (loop.now_seconds == loop.last_second)
        return;
    run_pass(loop.passes.per_second);
    uint64_t previous = loop.last_second;
    loop.last_second++;
    if (loop.last_second != loop.now_seconds) {
        string_buffer report;
        report.appendf("Server main loop lag detect - time skip of %d seconds.",
                       static_cast<int>(loop.now_seconds - previous));
        library_code_notify(report.c_str(), NOTIFY_INFO, MODULE_SERVER_MAIN);
        loop.last_second = loop.now_seconds;
    }
}

}  // namespace

bool server_main_loop_input_left() {
    return loop.passes.input_left != nullptr && loop.passes.input_left();
}

void velk_main_loop_set_socket_passes(const velk_socket_passes& passes) {
    loop.passes = passes;
}

void velk_main_loop_set_tls_startup(bool (*tls_startup)()) {
    loop.tls_startup = tls_startup;
}

bool server_main_startup() {
    read_clocks();
    loop.start_usec = loop.now_usec;
    if (loop.tls_startup && !loop.tls_startup()) {
        library_code_notify("Boot failed, SSL startup is broken.", NOTIFY_HARDFAIL, MODULE_SERVER_MAIN);
        return false;
    }
    // The clock is read again so that time spent in the TLS start-up does not count as a stall on
    // the first pass.
    read_clocks();
    loop.last_pass_seconds = static_cast<double>(loop.now_usec) / 1000000.0;
    library_code_notify("Boot complete.  Entering main loop.", NOTIFY_INFO, MODULE_SERVER_MAIN);
    loop.last_second = loop.now_seconds;
    loop.started = true;
    return true;
}

void server_main_loop_pass() {
    read_clocks();
    if (!loop.started) {
        // Stepped without a start-up (tests, tools): start the statistics from this pass.
        loop.last_pass_seconds = static_cast<double>(loop.now_usec) / 1000000.0;
        loop.last_second = loop.now_seconds;
        loop.started = true;
    }
    check_stall();
    run_pass(loop.passes.read_all);
    run_pass(loop.passes.process_all);
    run_per_second();
    // Due events run after input processing and the per-second work, and before the write pass.
    velk_event_queue::instance().run_due();
    run_pass(loop.passes.write_all);
}

uint64_t server_now_seconds() {
    return loop.now_seconds;
}

uint64_t server_now_usec() {
    return loop.now_usec;
}

void server_main_loop_reset_for_tests() {
    // Assigning a fresh default state also clears started, so the next pass sets its baselines
    // again.
    loop = main_loop_state();
}

// Tests put this state back through reset_process_state_for_tests().
namespace {
[[maybe_unused]] const bool server_main_loop_reset_registered =
    register_reset_for_tests(reset_layer::foundation, "server_main_loop", &server_main_loop_reset_for_tests);
}  // namespace
