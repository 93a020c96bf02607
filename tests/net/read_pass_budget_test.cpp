// read_pass_budget: the bytes a pass may read follow the measured cost per byte toward the target
// time, within the bounds, and ignore passes too small to say anything.

#include "net/read_pass_budget.h"

#include <gtest/gtest.h>

namespace {

constexpr int64_t target_ns = 4000000;
constexpr int least = 32 * 1024;
constexpr int most = 1024 * 1024;
constexpr int first = 256 * 1024;

TEST(read_pass_budget, starts_at_the_first_budget) {
    read_pass_budget budget(target_ns, least, most, first);
    EXPECT_EQ(budget.bytes(), first);
}

TEST(read_pass_budget, follows_the_cost_per_byte_within_bounds) {
    struct case_t {
        const char* name;
        double ns_per_byte;
        int expected;
    };
    const case_t cases[] = {
        {"10 ns a byte: 400,000 bytes in 4 ms", 10.0, 400000},
        {"cheap bytes: capped at the most", 1.0, most},
        {"dear bytes (a loaded machine): never below the least", 1000.0, least},
    };
    for (const case_t& c : cases) {
        read_pass_budget budget(target_ns, least, most, first);
        budget.pass_done(200000, int64_t(200000 * c.ns_per_byte));
        EXPECT_NEAR(budget.bytes(), c.expected, 2) << c.name;
    }
}

TEST(read_pass_budget, a_dearer_pass_shrinks_the_next_budget_at_once) {
    read_pass_budget budget(target_ns, least, most, first);
    budget.pass_done(400000, 4000000);  // 10 ns a byte
    const int before = budget.bytes();
    budget.pass_done(400000, 16000000);  // a pass four times dearer (the machine got busy)
    EXPECT_LT(budget.bytes(), before * 2 / 3);
}

TEST(read_pass_budget, a_cheaper_pass_grows_it_only_slowly) {
    read_pass_budget budget(target_ns, least, most, first);
    budget.pass_done(100000, 4000000);  // 40 ns a byte: 100,000 bytes
    budget.pass_done(100000, 1000000);  // one pass at 10 ns a byte
    EXPECT_GT(budget.bytes(), 100000);
    EXPECT_LT(budget.bytes(), 200000);
}

TEST(read_pass_budget, small_or_untimed_passes_change_nothing) {
    read_pass_budget budget(target_ns, least, most, first);
    budget.pass_done(read_pass_budget::least_bytes_measured - 1, 100000000);
    budget.pass_done(100000, 0);
    EXPECT_EQ(budget.bytes(), first);
}

}  // namespace
