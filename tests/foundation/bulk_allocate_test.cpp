/*
 * Tests for the bulk pool allocator. Objects are cut from fixed-size blocks in address order and
 * handed out zeroed, and a returned object is handed out again. The log line for a pool's first
 * block waits until the event queue runs. The typed pool runs constructors and destructors. Each
 * test releases its pool at the end.
 */
#include "foundation/bulk_allocate.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "foundation/event_queue.h"
#include "foundation/log_capture.h"
#include "tests/foundation/foundation_fixture.h"

class bulk_allocate_test : public foundation_fixture {};

TEST_F(bulk_allocate_test, objects_come_in_address_order_cleared_and_are_reused) {
    velk_bulk_pool pool{"light_info", 100, 10};  // object size 10 -> 16, 6 per block
    uint64_t blocks_before = velk_bulk_total_blocks();
    char* previous = nullptr;
    std::set<void*> distinct;
    for (int i = 0; i < 6; i++) {
        char* object = static_cast<char*>(velk_pool_get(&pool));
        for (int b = 0; b < 16; b++) ASSERT_EQ(object[b], 0);
        memset(object, 0xAB, 16);
        if (previous) {
            EXPECT_EQ(object - previous, 16);
        }
        previous = object;
        distinct.insert(object);
    }
    // A 100-byte block holds six 16-byte objects (96 bytes, 4 left over), so six gets add exactly
    // one block to the process-wide count and the seventh needs a second.
    EXPECT_EQ(velk_bulk_total_blocks(), blocks_before + 1);
    void* seventh = velk_pool_get(&pool);
    EXPECT_EQ(velk_bulk_total_blocks(), blocks_before + 2);
    distinct.insert(seventh);
    EXPECT_EQ(distinct.size(), 7u);

    // previous is the sixth object, still filled with 0xAB, so the zero byte read back afterwards
    // shows the pool clears reused objects as well as fresh ones.
    velk_pool_put(&pool, previous);
    char* again = static_cast<char*>(velk_pool_get(&pool));
    EXPECT_EQ(again, previous);
    EXPECT_EQ(again[0], 0);  // cleared on the way out
    velk_bulk_pool_release(&pool);
}

TEST_F(bulk_allocate_test, allocation_is_announced_through_the_deferred_notify) {
    log_capture capture;
    log_level = 3;
    // Object size 1 is reported as 8, just as size 10 became 16 in the test above; 4096 / 8 gives
    // the 512 objects in the expected line.
    velk_bulk_pool pool{"class velk_textctrl_chunk", 4096, 1};
    velk_pool_get(&pool);
    // Nothing is logged at allocation time; the message exists only as a queued event until
    // run_due executes it.
    EXPECT_EQ(capture.text(), "");
    velk_event_queue::instance().run_due();
    EXPECT_EQ(
        capture.text(),
        "velk_bulk_allocate.info Allocating    512 objects of size      8 (     4096 bytes), type 'class "
        "velk_textctrl_chunk'\n");
    velk_bulk_pool_release(&pool);
}

namespace {

struct record {
    int a = 1;
    double b = 2.5;
    static int destroyed;
    ~record() { destroyed++; }
};
int record::destroyed = 0;

}  // namespace

TEST_F(bulk_allocate_test, typed_pool_constructs_and_destroys) {
    velk_typed_pool<record> pool("record", 256);
    record* r = pool.create();
    EXPECT_EQ(r->a, 1);
    EXPECT_EQ(r->b, 2.5);
    // The typed pool must place each object on its type's alignment, here the double member's.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(r) % alignof(record), 0u);
    pool.destroy(r);
    EXPECT_EQ(record::destroyed, 1);
    velk_bulk_pool_release(pool.pool());
}
