/*
 * Checks the notify and logging front end. It covers how flags and log_level decide whether and
 * how a notify line prints, module names, reentry during a notify, deferral of bulk-allocator
 * notifies to the event queue, the trace length cut and the timestamped form. Output is read
 * through log_capture. SetUp pins the test clock so stamp_now() matches the library's own
 * timestamp.
 */
#include "foundation/log.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "foundation/clock.h"
#include "foundation/event_queue.h"
#include "foundation/log_capture.h"
#include "tests/foundation/foundation_fixture.h"

namespace {

// Timestamp prefix of log_timestamped for the test clock's current second.
std::string stamp_now() {
    // Local time, as log_timestamped uses, so the expected text follows the TZ in effect.
    time_t t = static_cast<time_t>(get_time_seconds());
    struct tm broken;
    localtime_r(&t, &broken);
    char text[32];
    strftime(text, sizeof text, "%Y%m%d%H%M%S", &broken);
    return text;
}

}  // namespace

class log_test : public foundation_fixture {
  protected:
    void SetUp() override {
        foundation_fixture::SetUp();
        velk_test_clock_set_ms(1700000000123ull);
    }
};

TEST_F(log_test, notify_print_rules_by_flags_and_level) {
    struct {
        int flags;
        int level;
        int module;
        const char* expected;
    } cases[] = {
        {0, 0, 100, ""},
        {0, 3, 100, ""},
        {0x10, 1, 801, "velk_client_configdir.ferr text\n"},
        {0x10, 0, 801, ""},
        {0x110, 1, 801, ""},
        {0x110, 2, 801, ""},
        {0x110, 3, 801, "velk_client_configdir.ferr.info text\n"},
        {0x100, 3, 300, "velk_server_main.info text\n"},
        {0x200, 1, 204, "velk_rpc_channel_interface.debug text\n"},
        {0x2, 1, 999, "velk_unknown.softfail text\n"},
        {0x4, 5, 1004, "velk_universe_aliengen.sanity text\n"},
        {0x3FF, 3, 109,
         "velk_sigsafe_logfile.hardfail.softfail.sanity.perf.ferr.fwarn.perr.pwarn.info.debug text\n"},
    };
    // From the table: flags 0 print nothing. 0x10 prints from level 1 but not at 0. Adding 0x100
    // holds the line back until level 3, and 0x200 prints at level 1. Flag names follow the bit
    // order from 0x1 upward, joined by dots after the module name. Module 999 has no entry and is
    // named velk_unknown.
    for (const auto& c : cases) {
        log_capture capture;
        log_level = c.level;
        library_code_notify("text", c.flags, c.module);
        // A fresh capture per case keeps each expectation to exactly one notify.
        EXPECT_EQ(capture.text(), c.expected) << "flags " << c.flags << " level " << c.level;
    }
}

TEST_F(log_test, module_names_from_the_table) {
    EXPECT_STREQ(library_code_module_name(100), "velk_core");
    EXPECT_STREQ(library_code_module_name(116), "velk_win32");
    EXPECT_STREQ(library_code_module_name(306), "velk_server_rpc_socket");
    EXPECT_STREQ(library_code_module_name(603), "velk_webserver_stripe_charge");
    // Numbers without a table entry, negatives included, fall back to velk_unknown.
    EXPECT_STREQ(library_code_module_name(117), "velk_unknown");
    EXPECT_STREQ(library_code_module_name(-1), "velk_unknown");
}

TEST_F(log_test, notify_during_notify_gives_only_the_two_reentry_lines) {
    log_capture capture;
    // The hook fires while the outer notify is still writing, so the inner notify arrives with the
    // reentry lock held.
    capture.set_on_write([](const char* text) {
        if (std::string(text).find("outer") != std::string::npos)
            library_code_notify("inner", 0x2, 100);
    });
    library_code_notify("outer", 0x2, 100);
    std::string stamp = stamp_now();
    // Expected: the outer line, then a timestamped warning, then the inner text written with a
    // timestamp instead of its module and flag prefix.
    EXPECT_EQ(capture.text(),
              "velk_core.softfail outer\n" + stamp +
                  ": Warning in library_code_notify(), reentry lock violated.  String was:  \n" + stamp +
                  ": inner\n");
    // The lock is free again afterwards.
    capture.set_on_write(nullptr);
    capture.clear();
    library_code_notify("again", 0x2, 100);
    EXPECT_EQ(capture.text(), "velk_core.softfail again\n");
}

TEST_F(log_test, bulk_allocator_notifies_wait_for_the_event_queue) {
    log_capture capture;
    // Module 108 (velk_bulk_allocate) first writes two timestamped lines at once. Its normal
    // notify line comes only when the event queue runs.
    library_code_notify("pool broken", 0x2, 108);
    std::string stamp = stamp_now();
    EXPECT_EQ(capture.text(), stamp + ": bulk_alloc pool broken\n" + stamp +
                                  ": library_code_notify - Error in bulk allocator, system is probably going "
                                  "down.\n");
    capture.clear();
    velk_event_queue::instance().run_due();
    EXPECT_EQ(capture.text(), "velk_bulk_allocate.softfail pool broken\n");

    capture.clear();
    log_level = 3;
    // An info-only notify skips the immediate lines but still shows up once the queue runs.
    library_code_notify("info only", 0x100, 108);
    EXPECT_EQ(capture.text(), "");
    velk_event_queue::instance().run_due();
    EXPECT_EQ(capture.text(), "velk_bulk_allocate.info info only\n");
}

TEST_F(log_test, trace_write_is_cut_at_10239_characters_and_adds_nothing) {
    log_capture capture;
    std::string long_text(20000, 'q');
    // 20000 characters come out as 10239, with no newline added.
    log_printf("%s", long_text.c_str());
    EXPECT_EQ(capture.text(), std::string(10239, 'q'));
    capture.clear();
    log_printf("a %d b", 5);
    // A null pointer prints as (null).
    log_write(nullptr);
    log_write("raw");
    EXPECT_EQ(capture.text(), "a 5 b(null)raw");
}

TEST_F(log_test, timestamped_line_uses_local_time_of_the_clock) {
    std::string old_tz;
    const char* tz = getenv("TZ");
    if (tz)
        old_tz = tz;
    // UTC0 fixes the zone so the expected stamp does not depend on the machine. The clock's extra
    // 123 ms do not show, as only whole seconds are printed.
    setenv("TZ", "UTC0", 1);
    tzset();
    {
        log_capture capture;
        log_timestamped("hello");
        log_timestamped(nullptr);
        EXPECT_EQ(capture.text(), "20231114221320: hello\n20231114221320: (null)\n");
    }
    // TZ is restored and tzset called again so later time conversions in the process use the
    // original zone.
    if (tz)
        setenv("TZ", old_tz.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}
