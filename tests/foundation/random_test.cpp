/*
 * Tests the Random generator: its step rule, reset and seeding, range and unit-interval outputs,
 * text alphabets, and the process-wide instance. Every plain Random starts from one fixed built-in
 * state. Several tests therefore compare a fresh instance against seeded ones to show that seeding
 * moved it.
 */
#include "foundation/random.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "foundation/log_capture.h"
#include "foundation/string_buffer.h"
#include "tests/foundation/foundation_fixture.h"

class random_test : public foundation_fixture {};

TEST_F(random_test, steps_are_lag8_multiply_with_carry) {
    // After eight steps every state word is an output. The ninth output fixes the carry, and from
    // it the recurrence t = state * 0x303EEE84 + carry predicts the following outputs exactly.
    Random r;
    uint32_t out[12];
    for (uint32_t& o : out) o = r.next();
    // The multiplier from the comment above, written in decimal.
    const uint64_t m = 809430660u;
    // Solves the ninth step for its carry: out[8] = out[0] * m + carry, modulo 2^32.
    uint32_t carry = out[8] - static_cast<uint32_t>(out[0] * m);
    for (int step = 8; step < 12; step++) {
        uint64_t t = static_cast<uint64_t>(out[step - 8]) * m + carry;
        EXPECT_EQ(static_cast<uint32_t>(t), out[step]) << step;
        // The high 32 bits become the carry of the next step.
        carry = static_cast<uint32_t>(t >> 32);
    }
    Random same;
    for (uint32_t o : out) EXPECT_EQ(same.next(), o);  // every instance starts from the same state
}

TEST_F(random_test, reset_restores_the_built_in_state_and_seed_changes_it) {
    Random r;
    uint32_t first[4];
    for (uint32_t& v : first) v = r.next();
    r.reset();
    for (uint32_t v : first) EXPECT_EQ(r.next(), v);
    r.reset();
    r.seed(12345);
    // Seeding after a reset gives a different first output. Seeding the same value into two reset
    // states gives equal outputs.
    EXPECT_NE(r.next(), first[0]);
    Random s;
    s.seed(12345);
    r.reset();
    r.seed(12345);
    EXPECT_EQ(r.next(), s.next());
}

TEST_F(random_test, rnd_stays_in_range) {
    Random r;
    std::set<int> seen;
    for (int i = 0; i < 6000; i++) {
        // rnd(n) returns values from 1 to n inclusive, and 6000 throws of 6 should hit all six.
        int v = r.rnd(6);
        ASSERT_GE(v, 1);
        ASSERT_LE(v, 6);
        seen.insert(v);
    }
    EXPECT_EQ(seen.size(), 6u);
    EXPECT_EQ(r.rnd(1), 1);
    // Ranges below 1 give 1.
    EXPECT_EQ(r.rnd(0), 1);
    EXPECT_EQ(r.rnd(-5), 1);
    // Checks both sides of 10000, up to 1<<30, the largest range accepted without a report.
    for (int range : {10000, 10001, 1000000, 1 << 30}) {
        for (int i = 0; i < 2000; i++) {
            int v = r.rnd(range);
            ASSERT_GE(v, 1);
            ASSERT_LE(v, range);
        }
    }
}

TEST_F(random_test, rnd_reports_ranges_above_2_to_the_30) {
    log_capture capture;
    Random r;
    // One above 1<<30 logs a sanity line and still returns at least 1.
    int v = r.rnd((1 << 30) + 1);
    EXPECT_GE(v, 1);
    EXPECT_EQ(capture.text(),
              "velk_core.sanity Error in Random::rnd(sint31 range), range 1073741825 was greater than 1<<30, "
              "probable negative input value.\n");
}

TEST_F(random_test, uniform_is_in_the_unit_interval) {
    Random r;
    double low = 1, high = 0;
    for (int i = 0; i < 10000; i++) {
        double u = r.uniform();
        ASSERT_GE(u, 0.0);
        ASSERT_LT(u, 1.0);
        low = std::min(low, u);
        high = std::max(high, u);
    }
    // 10000 draws should come near both ends of the interval.
    EXPECT_LT(low, 0.01);
    EXPECT_GT(high, 0.99);
}

TEST_F(random_test, text_alphabets) {
    Random r;
    string_buffer base32;
    r.base32_text(base32, 4000);
    EXPECT_EQ(base32.length(), 4000);
    std::set<char> seen(base32.c_str(), base32.c_str() + base32.length());
    // Base32 uses the ten digits and a to v, 32 symbols in all.
    EXPECT_EQ(std::string(seen.begin(), seen.end()), "0123456789abcdefghijklmnopqrstuv");

    string_buffer uuid;
    r.uuid_text(uuid, 5000);
    std::string text = uuid.c_str();
    EXPECT_EQ(text.size(), 5000u);
    std::set<char> uuid_seen(text.begin(), text.end());
    // The uuid alphabet leaves out h, j and s, and the pair gg never appears in 5000 characters.
    EXPECT_EQ(std::string(uuid_seen.begin(), uuid_seen.end()), "0123456789abcdefgiklmnopqrtuvwxyz");
    EXPECT_EQ(text.find("gg"), std::string::npos);
}

TEST_F(random_test, seeding_from_the_clock_leaves_the_built_in_state) {
    Random fixed;
    velk_test_clock_set_ms(1234567);
    Random a;
    // Even with a pinned clock, seeding moves away from the built-in state.
    a.seed_from_clock();
    EXPECT_NE(a.next(), fixed.next());
}

TEST_F(random_test, the_process_instance_starts_from_the_systems_entropy) {
    // Unseeded, every fresh configuration got the same uuid ("DFLT9xxvqlkwgk5ebfnewb9p").
    Random fixed;
    string_buffer built_in, process;
    fixed.uuid_text(built_in, 20);
    velk_random().uuid_text(process, 20);
    EXPECT_STRNE(process.c_str(), built_in.c_str());
    // velk_random returns the same object on every call.
    EXPECT_EQ(&velk_random(), &velk_random());
    // The same clock reading still gives two generators of their own.
    velk_test_clock_set_ms(1234567);
    Random a, b;
    // seed_from_entropy reports success, and the two generators diverge although the clock reads
    // the same.
    EXPECT_TRUE(a.seed_from_entropy());
    EXPECT_TRUE(b.seed_from_entropy());
    string_buffer ta, tb;
    a.uuid_text(ta, 20);
    b.uuid_text(tb, 20);
    EXPECT_STRNE(ta.c_str(), tb.c_str());
}
