/*
 * Tests pointer_vector growth, order, copying and removal, and priority_heap ordering. item()
 * builds distinct, nonzero, pointer-sized values from small integers so they can be stored without
 * real objects. compare_numbers orders those values as integers for the heap.
 */
#include "foundation/pointer_vector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "foundation/priority_heap.h"
#include "tests/foundation/foundation_fixture.h"

class pointer_vector_test : public foundation_fixture {};

namespace {

void* item(intptr_t i) {
    // item(0) is 8, so no item equals nullptr, which the containers return for absent entries.
    return reinterpret_cast<void*>(i * 8 + 8);
}

int compare_numbers(const void* a, const void* b) {
    intptr_t x = reinterpret_cast<intptr_t>(a), y = reinterpret_cast<intptr_t>(b);
    return x < y ? -1 : (x > y ? 1 : 0);
}

}  // namespace

TEST_F(pointer_vector_test, grows_past_the_inline_room_and_keeps_order) {
    pointer_vector v;
    // Room for 26 entries inline. The 27th add doubles the capacity to 52.
    EXPECT_EQ(v.capacity(), 26);
    for (int i = 0; i < 26; i++) v.add(item(i));
    EXPECT_EQ(v.capacity(), 26);
    v.add(item(26));
    EXPECT_EQ(v.capacity(), 52);
    for (int i = 27; i < 1000; i++) v.add(item(i));
    ASSERT_EQ(v.count(), 1000);
    for (int i = 0; i < 1000; i++) ASSERT_EQ(v[i], item(i));
    // An index past the end or below zero gives nullptr instead of failing.
    EXPECT_EQ(v.get(1000), nullptr);
    EXPECT_EQ(v.get(-1), nullptr);

    pointer_vector copy(v);
    // Changing the copy leaves the original untouched.
    copy.set(0, item(99999));
    EXPECT_EQ(v[0], item(0));
    EXPECT_EQ(copy.count(), 1000);
}

TEST_F(pointer_vector_test, removal_keeps_the_order_of_the_rest) {
    pointer_vector v;
    for (int i = 0; i < 5; i++) v.add(item(i));
    // After removing index 1 and then item 3, the rest keep their order: 0, 2, 4.
    v.remove_at(1);
    EXPECT_TRUE(v.remove(item(3)));
    EXPECT_FALSE(v.remove(item(3)));
    EXPECT_EQ(v.count(), 3);
    EXPECT_EQ(v[0], item(0));
    EXPECT_EQ(v[1], item(2));
    EXPECT_EQ(v[2], item(4));
    EXPECT_EQ(v.find(item(4)), 2);
    EXPECT_EQ(v.pop_last(), item(4));
    v.clear();
    EXPECT_TRUE(v.empty());
    EXPECT_EQ(v.pop_last(), nullptr);
}

TEST_F(pointer_vector_test, heap_pops_in_comparison_order_across_growth) {
    priority_heap heap(compare_numbers);
    std::vector<intptr_t> numbers;
    std::mt19937 random(3);
    // Values from 1 to 500, with many repeats. None is zero, and 1500 of them force the heap to
    // grow.
    for (int i = 0; i < 1500; i++) numbers.push_back(static_cast<intptr_t>(random() % 500) + 1);
    for (intptr_t n : numbers) heap.push(reinterpret_cast<void*>(n));
    heap.push(nullptr);  // ignored
    EXPECT_EQ(heap.count(), 1500);
    std::sort(numbers.begin(), numbers.end());
    // Pops come out smallest first, matching the sorted copy, repeats included.
    for (intptr_t n : numbers) ASSERT_EQ(reinterpret_cast<intptr_t>(heap.pop()), n);
    EXPECT_EQ(heap.pop(), nullptr);
    EXPECT_EQ(heap.peek(), nullptr);
}
