/*
 * Tests a cache of starport data keyed by location text. New data for a known location replaces
 * its entry, and a clear message removes it. Lookup also works through a parsed body_location. A
 * total byte limit makes oversized entries skip with a log line until the cache is cleared.
 */
#include "game/starport_cache.h"

#include "game/body_location.h"
#include "tests/game/game_test_support.h"

namespace {

qvclient_rpc::starport_data starport(const char* location, int rooms) {
    qvclient_rpc::starport_data data;
    data.set_starport_location(location);
    data.set_printable_name("Port Vesta");
    for (int i = 0; i < rooms; i++) data.add_rooms()->set_short_desc("Room " + std::to_string(i));
    return data;
}

TEST(starport_cache_test, a_repeated_starport_replaces_its_rooms) {
    starport_cache cache;
    // Five rooms and then two for the same location leave one entry holding two rooms.
    cache.apply_starport_data(starport("u1 8 8 3 1", 5));
    cache.apply_starport_data(starport("u1 8 8 3 1", 2));
    EXPECT_EQ(cache.count(), 1);
    ASSERT_NE(cache.find("u1 8 8 3 1"), nullptr);
    EXPECT_EQ(cache.find("u1 8 8 3 1")->rooms_size(), 2);
    body_location location;
    // The location is parsed from digits without the leading u, yet finds the same entry.
    ASSERT_TRUE(location.parse("1 8 8 3 1"));
    EXPECT_EQ(cache.find(location), cache.find("u1 8 8 3 1"));  // found through its text form

    cache.apply_starport_clear(starport("u1 8 8 3 1", 0));
    EXPECT_EQ(cache.find("u1 8 8 3 1"), nullptr);
    cache.apply_starport_clear(starport("u1 8 8 3 1", 0));  // absent: nothing
    EXPECT_EQ(cache.count(), 0);
}

TEST(starport_cache_test, huge_starports_stop_at_the_byte_limit) {
    log_capture log;
    starport_cache cache;
    auto big = starport("u1 1 1 1", 0);
    big.set_long_desc(std::string(3 * 1024 * 1024, 'x'));
    // Twenty distinct locations each carry a 3 MiB long description, and the byte limit refuses
    // some of them. After clear, one fits again.
    for (int i = 0; i < 20; i++) {
        big.set_starport_location("u1 1 1 " + std::to_string(i + 1));
        cache.apply_starport_data(big);
    }
    EXPECT_LT(cache.count(), 20);
    EXPECT_TRUE(log.contains("skipped"));
    cache.clear();
    cache.apply_starport_data(big);
    EXPECT_EQ(cache.count(), 1);
}

}  // namespace
