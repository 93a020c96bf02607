// Name lookup cache: literals, first lookups that wait, background refreshes and failures.

#include "net/velk_dns_cache.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>

#include "foundation/log_capture.h"
#include "platform/time.h"

namespace {

// A resolver the tests control: answers 10.0.0.<answer>, fails when answer is 0, and can be held
// inside the call to stand for a slow lookup.
std::atomic<int> answer{1};
// calls is incremented before the hold loop, so a test can see a lookup has started while it is
// still held inside the resolver.
std::atomic<int> calls{0};
std::atomic<bool> hold{false};
// Holds the name exactly as the resolver received it, which lets the truncation test measure it.
std::string last_name;

bool test_resolver(const char* name, platform_ipv4_address* out) {
    ++calls;
    last_name = name;
    while (hold.load()) {
        platform_sleep_ms(1);
    }
    if (answer.load() == 0) {
        return false;
    }
    *out = platform_ipv4_address{};
    out->family = platform_af_inet;
    // The bytes are copied in memory order, so the last byte equals answer on any host. last_octet
    // reads that byte back.
    const uint8_t bytes[4] = {10, 0, 0, static_cast<uint8_t>(answer.load())};
    std::memcpy(&out->address_be, bytes, 4);
    return true;
}

int last_octet(const platform_ipv4_address& address) {
    return reinterpret_cast<const uint8_t*>(&address.address_be)[3];
}

// The cache is a single shared instance, so each test resets it and the resolver controls.
// TearDown clears hold before the reset so no resolver call is left spinning.
class dns_cache_test : public ::testing::Test {
  protected:
    void SetUp() override {
        cache().reset_for_tests();
        answer = 1;
        calls = 0;
        hold = false;
    }
    void TearDown() override {
        hold = false;
        cache().reset_for_tests();
    }
    static velk_dns_cache& cache() { return velk_dns_cache::instance(); }
    // Polls until no lookup is running. Checks made after this call see any background refresh's
    // result.
    static void wait_for_workers() {
        while (cache().lookups_in_progress() > 0) {
            platform_sleep_ms(1);
        }
    }
};

TEST_F(dns_cache_test, RecognisesDottedQuadLiterals) {
    struct literal_case {
        const char* text;
        bool literal;
    };
    // A literal is four dot-separated decimal parts, each at most 255, with nothing before,
    // between or after them. Leading zeros pass for a part ("001", "0001", "00001"), yet the
    // all-padded "0001.0002.0003.0004" is refused.
    const literal_case cases[] = {
        {"10.1.2.3", true},
        {"0.0.0.0", true},
        {"255.255.255.255", true},
        {"001.002.003.004", true},
        {"1.2.3", false},
        {"1.2.3.256", false},
        {"1.2.3.4.5", false},
        {"1..2.3", false},
        {"1.2.3.", false},
        {".1.2.3", false},
        {"a.b.c.d", false},
        {"localhost", false},
        {"", false},
        {"1.2.3.4 ", false},
        {"1000.1.1.1", false},
        {"0001.2.3.4", true},
        {"00001.2.3.4", true},
        {"0001.0002.0003.0004", false},
    };
    for (const literal_case& c : cases) {
        EXPECT_EQ(c.literal, velk_dns_cache::is_ip_literal(c.text)) << c.text;
    }
    EXPECT_FALSE(velk_dns_cache::is_ip_literal(nullptr));
}

TEST_F(dns_cache_test, LiteralNeverEntersTheCacheNorStartsAThread) {
    cache().set_resolver_for_tests(&test_resolver);
    platform_ipv4_address address;
    // A literal is converted directly: the call returns 0, the resolver is never called and no
    // lookup thread is started.
    EXPECT_EQ(0, socket_helper_do_dns_lookup("10.1.2.3", &address));
    EXPECT_EQ(3, last_octet(address));
    EXPECT_EQ(platform_af_inet, address.family);
    EXPECT_EQ(0, cache().lookups_in_progress());
    EXPECT_EQ(0, calls.load());
    // lookup only consults the cache. An unknown name reports LOOKUP_NOT_CACHED without starting a
    // lookup, and nullptr reports LOOKUP_FAILED.
    EXPECT_EQ(velk_dns_cache::LOOKUP_NOT_CACHED, cache().lookup("other", &address));
    EXPECT_EQ(velk_dns_cache::LOOKUP_FAILED, cache().lookup(nullptr, &address));
}

// No test resolver is installed here, so the platform's own resolver answers.
TEST_F(dns_cache_test, LocalhostResolvesThroughTheSystemResolver) {
    platform_ipv4_address address;
    ASSERT_EQ(0, socket_helper_do_dns_lookup("localhost", &address));
    EXPECT_EQ(127, reinterpret_cast<const uint8_t*>(&address.address_be)[0]);
    EXPECT_EQ(platform_af_inet, address.family);
    EXPECT_EQ(0, socket_helper_do_dns_lookup("localhost", &address));  // cached, refreshed behind
    // Waits for the refresh started by the second call before TearDown resets the cache.
    wait_for_workers();
    EXPECT_TRUE(velk_dns_cache::resolve("127.0.0.1", &address));
}

TEST_F(dns_cache_test, FirstLookupWaitsAndLaterOnesAnswerFromTheCacheWhileRefreshing) {
    cache().set_resolver_for_tests(&test_resolver);
    platform_ipv4_address address;
    ASSERT_EQ(0, socket_helper_do_dns_lookup("game.example", &address));
    EXPECT_EQ(1, last_octet(address));
    EXPECT_EQ(1, calls.load());

    answer = 2;
    ASSERT_EQ(0, socket_helper_do_dns_lookup("game.example", &address));
    EXPECT_EQ(1, last_octet(address));  // the cached answer, at once
    // The second lookup started a refresh that calls the resolver with answer now 2. Once it
    // finishes, the cache holds the new address.
    wait_for_workers();
    EXPECT_EQ(2, calls.load());
    EXPECT_EQ(velk_dns_cache::LOOKUP_FOUND, cache().lookup("game.example", &address));
    EXPECT_EQ(2, last_octet(address));  // the refresh landed
}

TEST_F(dns_cache_test, FailedRefreshKeepsServingTheOldAddressWithAWarning) {
    cache().set_resolver_for_tests(&test_resolver);
    platform_ipv4_address address;
    ASSERT_EQ(0, socket_helper_do_dns_lookup("game.example", &address));
    answer = 0;
    // With answer 0 the refresh fails. The captured log then shows that lookup still returns the
    // old address and logs the warning.
    cache().request("game.example", true);
    log_capture log;
    EXPECT_EQ(velk_dns_cache::LOOKUP_FOUND, cache().lookup("game.example", &address));
    EXPECT_EQ(1, last_octet(address));
    EXPECT_TRUE(log.contains("velk_threads.pwarn Warning in velk_thread_create(), using cached DNS entry."));
}

TEST_F(dns_cache_test, RunningRefreshServesTheOldAddressAndIsNotStartedTwice) {
    cache().set_resolver_for_tests(&test_resolver);
    platform_ipv4_address address;
    ASSERT_EQ(0, socket_helper_do_dns_lookup("game.example", &address));
    hold = true;
    cache().request("game.example", false);
    // Waits until the held refresh has actually entered the resolver. This ensures the next
    // request meets a running refresh.
    while (calls.load() < 2) {
        platform_sleep_ms(1);
    }
    cache().request("game.example", false);  // already running: nothing new
    log_capture log;
    EXPECT_EQ(velk_dns_cache::LOOKUP_FOUND, cache().lookup("game.example", &address));
    EXPECT_TRUE(log.contains("using cached DNS entry."));
    hold = false;
    wait_for_workers();
    // The second request started nothing: only the first lookup and the one held refresh reached
    // the resolver.
    EXPECT_EQ(2, calls.load());
}

TEST_F(dns_cache_test, LookupWithoutAnyAddressReportsInProgressThenFailure) {
    cache().set_resolver_for_tests(&test_resolver);
    platform_ipv4_address address;
    answer = 0;
    hold = true;
    cache().request("slow.example", false);
    // While the only lookup is still running there is no address to fall back on, so lookup
    // reports LOOKUP_IN_PROGRESS.
    EXPECT_EQ(velk_dns_cache::LOOKUP_IN_PROGRESS, cache().lookup("slow.example", &address));
    hold = false;
    wait_for_workers();
    EXPECT_EQ(velk_dns_cache::LOOKUP_FAILED, cache().lookup("slow.example", &address));
    // A name whose lookup failed is looked up again, waiting, on the next request.
    answer = 5;
    EXPECT_EQ(0, socket_helper_do_dns_lookup("slow.example", &address));
    EXPECT_EQ(5, last_octet(address));
    // Two calls in total: the failed background lookup and the waiting retry.
    EXPECT_EQ(2, calls.load());
}

TEST_F(dns_cache_test, UnresolvableNameGivesANonZeroResult) {
    cache().set_resolver_for_tests(&test_resolver);
    answer = 0;
    platform_ipv4_address address;
    // For an unresolvable name the helper returns the LOOKUP_FAILED code itself, which is
    // non-zero.
    EXPECT_EQ(velk_dns_cache::LOOKUP_FAILED, socket_helper_do_dns_lookup("nowhere.example", &address));
    EXPECT_NE(0, socket_helper_do_dns_lookup(nullptr, &address));
    cache().request("", true);
    // Only the first failed lookup reached the resolver: nullptr and the empty name never call it.
    EXPECT_EQ(1, calls.load());
}

TEST_F(dns_cache_test, LongNamesAreCutToTheEntryCapacity) {
    cache().set_resolver_for_tests(&test_resolver);
    const std::string name(200, 'a');
    platform_ipv4_address address;
    ASSERT_EQ(0, socket_helper_do_dns_lookup(name.c_str(), &address));
    // A 200-character name reaches the resolver cut to 127 characters. The lookup with the full
    // name still finds the entry, so both paths cut the name the same way.
    EXPECT_EQ(127u, last_name.size());
    EXPECT_EQ(velk_dns_cache::LOOKUP_FOUND, cache().lookup(name.c_str(), &address));
    wait_for_workers();
}

}  // namespace
