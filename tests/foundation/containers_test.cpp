/*
 * Tests for the hash functions and the hash containers built on them: integer, text-keyed,
 * pointer-set and 3D-coordinate tables. Reference hashes are recomputed step by step. Keys that
 * share low bits must still spread under the per-process seed. Table growth and removal from the
 * middle of a collision cluster are checked. The integer and text tables, and the coordinate
 * table, are compared against std::unordered_map over long random runs. Duplicate stores must fail
 * with an exact log line, and the map must copy its keys.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <random>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/log_capture.h"
#include "foundation/pointer_vector.h"
#include "foundation/velk_3d_coord_hash_table.h"
#include "foundation/velk_hash.h"
#include "foundation/velk_void_pointer_container.h"
#include "foundation/velk_void_pointer_intmap.h"
#include "foundation/velk_void_pointer_map.h"
#include "tests/foundation/foundation_fixture.h"

class containers_test : public foundation_fixture {};

namespace {

// Distinct non-null values to store.
void* value_of(int i) {
    // value_of(0) is 16 and value_of(3) is 64, so every i >= 0 gives a nonzero value and the tests
    // can use nullptr to mean absent.
    return reinterpret_cast<void*>(static_cast<uintptr_t>(i) * 16 + 16);
}

}  // namespace

TEST_F(containers_test, hash_functions_match_their_definitions) {
    // One-at-a-time over "a" (n = 1), worked by hand from the mixing steps.
    uint32_t h = 1u + 0x5D3B915Du;
    h += 'a';
    h += h << 10;
    h ^= h >> 6;
    h += h << 3;
    h ^= h >> 11;
    h += h << 15;
    EXPECT_EQ(velk_one_at_a_time_hash("a", 1), h);
    // The text hash mixes the length bytes after the characters.
    EXPECT_NE(velk_text_hash("a"), velk_one_at_a_time_hash("a", 1));
    size_t length = 0;
    // The optional second argument receives the string's length, 3 for "abc".
    velk_text_hash("abc", &length);
    EXPECT_EQ(length, 3u);
    // Unseeded, "a" is the one-at-a-time steps over 'a' and the length bytes 1, 0, 0, 0.
    uint32_t t = 0x5D3B915Du;
    for (uint8_t b : {uint8_t('a'), uint8_t(1), uint8_t(0), uint8_t(0), uint8_t(0)}) {
        t += b;
        t += t << 10;
        t ^= t >> 6;
    }
    t += t << 3;
    t ^= t >> 11;
    t += t << 15;
    EXPECT_EQ(velk_text_hash("a"), t);
    // The seeded hashes: MurmurHash3's finaliser over the key and the seed.
    EXPECT_EQ(velk_hash_mix64(1), 0xb456bcfc34c2cb2cull);
    // With seed 0 the integer hash is just the low 32 bits of the 64-bit mix of the key.
    EXPECT_EQ(velk_intmap_hash(1, 0), uint32_t(velk_hash_mix64(1)));
    // Key -1 enters as the 32-bit pattern 0xffffffff, not sign-extended to 64 bits, and the seed
    // is xored in before mixing.
    EXPECT_EQ(velk_intmap_hash(-1, 6), uint32_t(velk_hash_mix64(0xffffffffull ^ 6)));
    // Swapping coordinates or changing the seed must change the coordinate hash.
    EXPECT_NE(velk_coord_hash(1, 2, 3, 5), velk_coord_hash(3, 2, 1, 5));
    EXPECT_NE(velk_coord_hash(1, 2, 3, 5), velk_coord_hash(1, 2, 3, 6));
    // The third argument is the seed, so the same text gives different hashes under different
    // seeds.
    EXPECT_NE(velk_text_hash("u1 2 3", nullptr, 5), velk_text_hash("u1 2 3", nullptr, 6ull << 32));
    // The process seed is nonzero and stays the same for every call.
    EXPECT_NE(velk_hash_seed(), 0u);
    EXPECT_EQ(velk_hash_seed(), velk_hash_seed());
}

// Keys a server could choose so that they share a home slot under a fixed hash (integers that
// agree in their low 16 bits, sectors that differ only in the high bits of the universe) spread
// over the table under the process's seed.
TEST_F(containers_test, keys_that_agree_in_their_low_bits_spread_over_the_table) {
    const uint64_t seed = velk_hash_seed();
    // With 4096 keys over 8192 slots the average load is half a key per slot, so a bound of 8 in
    // one slot only fails if keys clump badly.
    const uint32_t mask = 8191;  // 4096 keys in an 8192-slot table
    auto most_in_one_slot = [&](auto hash_of) {
        std::unordered_map<uint32_t, int> homes;
        int most = 0;
        for (int k = 0; k < 4096; k++) most = std::max(most, ++homes[hash_of(k) & mask]);
        return most;
    };
    // k * 65536 keys all have zero low 16 bits. The coordinate cases vary only the z bits from 19
    // up, or only x and y from bit 16 up.
    EXPECT_LE(most_in_one_slot([&](int k) { return velk_intmap_hash(k * 65536, seed); }), 8);
    EXPECT_LE(most_in_one_slot([&](int k) { return velk_coord_hash(16, 32, k << 19, seed); }), 8);
    EXPECT_LE(most_in_one_slot([&](int k) { return velk_coord_hash(k << 16, (k % 7) << 16, 0, seed); }), 8);
    velk_void_pointer_intmap map;
    // Storing all 4096 keys makes the map grow several times, and every key must still be found
    // after rehashing under the seed.
    for (int k = 1; k <= 4096; k++) ASSERT_TRUE(map.store(value_of(k), k * 65536));
    for (int k = 1; k <= 4096; k++) ASSERT_EQ(map.find(k * 65536), value_of(k));
}

TEST_F(containers_test, seventeenth_store_doubles_the_table_and_everything_stays_findable) {
    velk_void_pointer_intmap map;
    EXPECT_EQ(map.table_size(), 32);
    // Sixteen entries fit a 32-slot table; the seventeenth would exceed half, so the table
    // doubles.
    for (int i = 0; i < 16; i++) ASSERT_TRUE(map.store(value_of(i), i * 7));
    EXPECT_EQ(map.table_size(), 32);
    ASSERT_TRUE(map.store(value_of(16), 16 * 7));
    EXPECT_EQ(map.table_size(), 64);
    for (int i = 0; i < 17; i++) EXPECT_EQ(map.find(i * 7), value_of(i));
    EXPECT_EQ(map.count(), 17);
}

TEST_F(containers_test, removal_from_the_middle_of_a_cluster_keeps_the_rest_findable) {
    // Keys whose home slot in a 32-slot table is the same, plus keys homed right after them, so
    // that the cluster wraps and mixes homes.
    std::vector<int32_t> same_home, next_home;
    // k counts upward until five keys homed at slot 31 and three homed at slot 0 have been found;
    // the search depends on the process seed.
    for (int32_t k = 0; same_home.size() < 5 || next_home.size() < 3; k++) {
        uint32_t home = velk_intmap_hash(k, velk_hash_seed()) & 31;
        // Slot 31 is the last of 32, so the colliding keys must continue past the end of the table
        // into the slots where the slot-0 keys belong.
        if (home == 31 && same_home.size() < 5)
            same_home.push_back(k);
        if (home == 0 && next_home.size() < 3)
            next_home.push_back(k);
    }
    velk_void_pointer_intmap map;
    std::vector<int32_t> keys;
    for (int32_t k : same_home) keys.push_back(k);
    for (int32_t k : next_home) keys.push_back(k);
    for (size_t i = 0; i < keys.size(); i++) ASSERT_TRUE(map.store(value_of(static_cast<int>(i)), keys[i]));
    ASSERT_EQ(map.table_size(), 32);
    // Each victim is removed from a fresh copy, so every position in the cluster is tested on its
    // own, with no earlier removals.
    for (size_t victim = 0; victim < keys.size(); victim++) {
        velk_void_pointer_intmap copy;
        for (size_t i = 0; i < keys.size(); i++) copy.store(value_of(static_cast<int>(i)), keys[i]);
        EXPECT_EQ(copy.remove(keys[victim]), value_of(static_cast<int>(victim)));
        for (size_t i = 0; i < keys.size(); i++) {
            void* expected = i == victim ? nullptr : value_of(static_cast<int>(i));
            EXPECT_EQ(copy.find(keys[i]), expected) << "victim " << victim << " key " << i;
        }
        EXPECT_EQ(copy.count(), static_cast<int>(keys.size()) - 1);
    }
}

TEST_F(containers_test, text_map_follows_a_reference_map_through_random_operations) {
    velk_void_pointer_map map;
    std::unordered_map<std::string, void*> reference;
    std::mt19937 random(7);
    for (int step = 0; step < 60000; step++) {
        // Short keys live in the slot, long ones on the heap: both kinds are mixed.
        std::string key =
            std::string(random() % 2 ? "k" : "a-key-longer-than-the-slot-") + std::to_string(random() % 1500);
        switch (random() % 3) {
            case 0: {
                void* value = value_of(step + 1);
                bool fresh = reference.find(key) == reference.end();
                // A store of an existing key fails and logs a sanity error; the capture keeps
                // those expected errors out of the test output.
                log_capture quiet;
                // store returns true only for a new key and never replaces the stored value, so
                // the reference map is updated only when the key is fresh.
                ASSERT_EQ(map.store(value, key.c_str()), fresh) << key;
                if (fresh)
                    reference[key] = value;
                break;
            }
            case 1: {
                auto it = reference.find(key);
                void* expected = it == reference.end() ? nullptr : it->second;
                ASSERT_EQ(map.remove(key.c_str()), expected) << key;
                if (expected)
                    reference.erase(it);
                break;
            }
            default: {
                auto it = reference.find(key);
                ASSERT_EQ(map.find(key.c_str()), it == reference.end() ? nullptr : it->second) << key;
            }
        }
        // The count is checked after every step, so any drift shows up at the operation that
        // caused it.
        ASSERT_EQ(map.count(), static_cast<int>(reference.size()));
    }
    for (const auto& [key, value] : reference) EXPECT_EQ(map.find(key.c_str()), value);
    // The table grows before it gets more than half full, so after all operations it has at least
    // twice as many slots as entries.
    EXPECT_LE(map.count() * 2, map.table_size());
}

TEST_F(containers_test, coordinate_table_follows_a_reference_through_random_operations) {
    velk_3d_coord_hash_table_base table;
    std::unordered_map<std::string, void*> reference;
    std::mt19937 random(11);
    for (int step = 0; step < 40000; step++) {
        // x and y range over -20..19 and z over 0..2, giving 4800 coordinates, negatives included.
        int x = static_cast<int>(random() % 40) - 20, y = static_cast<int>(random() % 40) - 20,
            z = static_cast<int>(random() % 3);
        std::string key = std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(z);
        if (random() % 2) {
            bool fresh = reference.find(key) == reference.end();
            log_capture quiet;
            ASSERT_EQ(table.store(value_of(step + 1), x, y, z), fresh);
            if (fresh)
                reference[key] = value_of(step + 1);
        } else {
            auto it = reference.find(key);
            void* expected = it == reference.end() ? nullptr : it->second;
            ASSERT_EQ(table.remove(x, y, z), expected);
            if (expected)
                reference.erase(it);
        }
    }
    EXPECT_EQ(table.count(), static_cast<int>(reference.size()));
    pointer_vector all;
    table.list(all);
    // list must return every entry exactly once, so its length matches the count.
    EXPECT_EQ(all.count(), table.count());
}

TEST_F(containers_test, duplicate_stores_fail_with_their_reports_and_keep_the_count) {
    log_capture capture;
    int thing = 0;
    velk_void_pointer_container set;
    EXPECT_TRUE(set.store(&thing));
    EXPECT_FALSE(set.store(&thing));
    EXPECT_EQ(set.count(), 1);
    char expected[200];
    // The expected line contains the pointer printed with %p, so it is built at run time.
    snprintf(
        expected, sizeof expected,
        "velk_core.sanity Error in velk_void_pointer_container::store(), attempt to store duplicate thing "
        "%p.\n",
        static_cast<void*>(&thing));
    EXPECT_EQ(capture.text(), expected);

    capture.clear();
    velk_void_pointer_map map;
    EXPECT_TRUE(map.store(&thing, "alpha"));
    EXPECT_FALSE(map.store(&thing, "alpha"));
    // A null key is rejected with its own error and stores nothing.
    EXPECT_FALSE(map.store(&thing, nullptr));
    velk_void_pointer_intmap intmap;
    EXPECT_TRUE(intmap.store(&thing, -3));
    EXPECT_FALSE(intmap.store(&thing, -3));
    velk_3d_coord_hash_table_base coords;
    EXPECT_TRUE(coords.store(&thing, 1, -2, 3));
    EXPECT_FALSE(coords.store(&thing, 1, -2, 3));
    // Each of the three tables holds one entry despite the rejected stores.
    EXPECT_EQ(map.count() + intmap.count() + coords.count(), 3);
    EXPECT_EQ(
        capture.text(),
        "velk_core.sanity Error in velk_void_pointer_map::store(), attempt to store duplicate thing at key "
        "'alpha'.\n"
        "velk_core.sanity Error in velk_void_pointer_map::store(), got null key.\n"
        "velk_core.sanity Error in velk_void_pointer_intmap::store(), attempt to store duplicate thing at "
        "key '-3'.\n"
        "velk_core.sanity Error in velk_3d_coord_hash_table_base::store(), attempt to store duplicate "
        "thing at 1, -2, 3.\n");
}

TEST_F(containers_test, map_keeps_its_own_copy_of_the_key) {
    velk_void_pointer_map map;
    char key[] = "ship";
    char long_key[] = "u12 345 6789 0 1 2 3";
    int thing = 0, other = 0;
    ASSERT_TRUE(map.store(&thing, key));
    ASSERT_TRUE(map.store(&other, long_key));
    // Changing the caller's buffers after the stores must not affect lookups, because the map
    // stores its own copy of each key, both the short one and the long one.
    key[0] = 'x';
    long_key[0] = 'x';
    EXPECT_EQ(map.find("ship"), &thing);
    EXPECT_EQ(map.find("xhip"), nullptr);
    EXPECT_EQ(map.find("u12 345 6789 0 1 2 3"), &other);
    // A prefix of the long key must not match, so comparison covers the whole key.
    EXPECT_EQ(map.find("u12 345 6789 0 1 2"), nullptr);
    pointer_vector keys;
    map.list_keys(keys);
    ASSERT_EQ(keys.count(), 2);
    // list_keys returns the map's own key strings, and their order is not fixed, so they are
    // compared as a set.
    std::set<std::string> stored{static_cast<const char*>(keys[0]), static_cast<const char*>(keys[1])};
    EXPECT_EQ(stored, (std::set<std::string>{"ship", "u12 345 6789 0 1 2 3"}));
}

TEST_F(containers_test, intmap_sorted_list_orders_keys_including_far_apart_ones_and_is_rebuilt) {
    velk_void_pointer_intmap map;
    int32_t keys[] = {5, -7, INT_MAX, 0, INT_MIN, 1000000, -1};
    for (int i = 0; i < 7; i++) map.store(value_of(i), keys[i]);
    const pointer_vector& sorted = map.sorted_list();
    std::vector<void*> got(sorted.begin(), sorted.end());
    // The values come out in key order: INT_MIN (4), -7 (1), -1 (6), 0 (3), 5 (0), 1000000 (5),
    // INT_MAX (2).
    EXPECT_EQ(got, (std::vector<void*>{value_of(4), value_of(1), value_of(6), value_of(3), value_of(0),
                                       value_of(5), value_of(2)}));
    // After key 2 is added and INT_MIN removed, the next call must rebuild the list: value 9 sits
    // between 0 and 5 and value 4 is gone.
    map.store(value_of(9), 2);
    map.remove(INT_MIN);
    const pointer_vector& again = map.sorted_list();
    std::vector<void*> rebuilt(again.begin(), again.end());
    EXPECT_EQ(rebuilt, (std::vector<void*>{value_of(1), value_of(6), value_of(3), value_of(9), value_of(0),
                                           value_of(5), value_of(2)}));
    map.clear();
    EXPECT_EQ(map.sorted_list().count(), 0);
    EXPECT_EQ(map.table_size(), 32);
}

TEST_F(containers_test, clear_keeps_the_size_and_empties_everything) {
    velk_void_pointer_map map;
    std::vector<std::string> keys;
    for (int i = 0; i < 100; i++) keys.push_back("key" + std::to_string(i));
    for (int i = 0; i < 100; i++) map.store(value_of(i), keys[static_cast<size_t>(i)].c_str());
    // 100 keys have grown the table past 32 slots, and clear keeps that larger size.
    int size = map.table_size();
    map.clear();
    EXPECT_EQ(map.count(), 0);
    EXPECT_EQ(map.table_size(), size);
    EXPECT_EQ(map.find("key5"), nullptr);
    EXPECT_TRUE(map.store(value_of(1), "key5"));

    velk_void_pointer_container set;
    int things[3];
    for (int& t : things) set.store(&t);
    EXPECT_EQ(set.remove(&things[1]), &things[1]);
    // Removing an absent pointer returns nullptr and leaves the other two entries in place.
    EXPECT_EQ(set.remove(&things[1]), nullptr);
    EXPECT_TRUE(set.contains(&things[0]));
    pointer_vector listed;
    set.list(listed);
    EXPECT_EQ(listed.count(), 2);
}
