// velk_data_queue: block boundaries, bounded queues, recycling, and FIFO order against a model.

#include "net/velk_data_queue.h"

#include <gtest/gtest.h>

#include <deque>
#include <random>
#include <string>
#include <vector>

#include "foundation/log_capture.h"
#include "tests/net/net_test_support.h"

namespace {

// Test data is sized in multiples of this so that writes and reads land exactly on block
// boundaries or just past them.
constexpr int block = velk_data_queue::block_size;

// Drains the queue by calling read_block for up to chunk bytes at a time until a call returns 0.
// An odd chunk such as 333 makes reads cross block ends.
std::string read_all(velk_data_queue& queue, int chunk = 1000) {
    std::string out;
    std::vector<char> buffer(static_cast<size_t>(chunk));
    for (;;) {
        int count = queue.read_block(buffer.data(), chunk);
        if (count == 0) {
            return out;
        }
        out.append(buffer.data(), static_cast<size_t>(count));
    }
}

TEST(data_queue_test, ExactlyOneBlockFillsItAndTheNextByteStartsASecond) {
    velk_data_queue queue;
    const std::string data = pattern_bytes(block, 1);
    // Exactly block bytes fill one block without opening a second one. Only the next byte, even a
    // single one, starts block two.
    EXPECT_EQ(block, queue.write_bytes(data.data(), block));
    EXPECT_EQ(1, queue.block_count());
    EXPECT_EQ(1, queue.write_string("x"));
    EXPECT_EQ(2, queue.block_count());
    EXPECT_EQ(block + 1, queue.bytes_available());
    EXPECT_EQ(data + "x", read_all(queue, 333));
    EXPECT_TRUE(queue.is_empty());
}

TEST(data_queue_test, PartlyFilledBlockReadToItsEndIsKeptForFurtherWrites) {
    velk_data_queue queue;
    queue.write_string("hello");
    char buffer[16];
    EXPECT_EQ(5, queue.read_block(buffer, sizeof(buffer)));
    EXPECT_EQ(0, queue.read_block(buffer, sizeof(buffer)));
    // A partly filled block that has been read to its end is not released. The next write at 339
    // appends into the same block, so the count stays at 1.
    EXPECT_EQ(1, queue.block_count());
    EXPECT_TRUE(queue.is_empty());
    EXPECT_EQ(0, queue.bytes_available());
    queue.write_string(" again");
    EXPECT_EQ(1, queue.block_count());
    EXPECT_EQ(" again", read_all(queue));
}

TEST(data_queue_test, BoundedQueueRefusesTheRestAndReadingAFullBlockLetsWritesGoOn) {
    // A bound of 3 blocks allows 3 * block bytes. A write of 3 * block + 100 stores only what fits
    // and returns that count. After that, is_full is true and further writes return 0.
    velk_data_queue queue(3);
    EXPECT_EQ(3 * block, queue.get_remaining_space());
    const std::string data = pattern_bytes(3 * block + 100, 2);
    EXPECT_EQ(3 * block, queue.write_bytes(data.data(), static_cast<int>(data.size())));
    EXPECT_TRUE(queue.is_full());
    EXPECT_EQ(0, queue.get_remaining_space());
    EXPECT_EQ(0, queue.write_string("more"));

    std::string first(block, '\0');
    EXPECT_EQ(block, queue.read_block(first.data(), block));  // exactly one block: released at once
    EXPECT_FALSE(queue.is_full());
    EXPECT_EQ(2, queue.block_count());
    // Reading the first full block freed its slot, so the 100 leftover bytes go into a new third
    // block. The reads that follow still return the data in written order.
    EXPECT_EQ(100, queue.write_bytes(data.data() + 3 * block, 100));
    EXPECT_EQ(data.substr(0, block), first);
    EXPECT_EQ(data.substr(block), read_all(queue, 4096));
}

TEST(data_queue_test, UnboundedQueueReportsNoLimitAndClearRecyclesBlocks) {
    // The free list is shared by all queues, as the static free_block_count shows. Emptying it
    // first makes the counts below start from zero.
    velk_data_queue::trim_free_list_for_tests();
    velk_data_queue queue(-1);
    EXPECT_EQ(-1, queue.get_remaining_space());
    EXPECT_TRUE(queue.is_empty());
    const std::string data = pattern_bytes(5 * block, 3);
    queue.write_bytes(data.data(), static_cast<int>(data.size()));
    EXPECT_EQ(5, queue.block_count());
    queue.clear();
    EXPECT_EQ(0, queue.block_count());
    EXPECT_TRUE(queue.is_empty());
    // clear parks all five blocks on the free list. The write of two blocks below takes two of
    // them back, leaving 3.
    EXPECT_EQ(5, velk_data_queue::free_block_count());
    // Writing again takes the parked blocks instead of new memory.
    queue.write_bytes(data.data(), 2 * block);
    EXPECT_EQ(3, velk_data_queue::free_block_count());
}

TEST(data_queue_test, NullAndEmptyArgumentsStoreAndCopyNothing) {
    velk_data_queue queue;
    EXPECT_EQ(0, queue.write_string(nullptr));
    EXPECT_EQ(0, queue.write_bytes("abc", 0));
    char buffer[4];
    EXPECT_EQ(0, queue.read_block(buffer, 4));
    queue.write_string("abc");
    // A read of zero length copies nothing and leaves the stored bytes in place.
    EXPECT_EQ(0, queue.read_block(buffer, 0));
    EXPECT_EQ(3, queue.bytes_available());
}

TEST(data_queue_test, RandomWritesAndReadsKeepFifoOrder) {
    // The fixed seed makes every run identical. Each bound (unbounded, 2 and 5 blocks) is checked
    // against a plain deque model of the expected contents.
    std::mt19937 random(7);
    for (int max_blocks : {-1, 2, 5}) {
        SCOPED_TRACE(max_blocks);
        velk_data_queue queue(max_blocks);
        std::deque<char> model;
        std::vector<char> buffer(3 * block);
        unsigned seed = 0;
        for (int step = 0; step < 3000; ++step) {
            // Sizes run from 0 to 2 * block + 9, so single writes and reads span blocks and can
            // exceed a bounded queue's free space.
            int size = static_cast<int>(random() % (2 * block + 10));
            if (random() % 2 == 0) {
                std::string data = pattern_bytes(static_cast<size_t>(size), ++seed);
                int stored = queue.write_bytes(data.data(), size);
                // space is the room the bound leaves before this write. For an unbounded queue it
                // is set to size, so the check at 409 always holds there.
                int space = max_blocks > 0 ? max_blocks * block - static_cast<int>(model.size()) : size;
                ASSERT_LE(stored, size);
                model.insert(model.end(), data.begin(), data.begin() + stored);
                if (stored < size) {
                    ASSERT_TRUE(queue.is_full());
                } else {
                    ASSERT_GE(space, size);
                }
            } else {
                int count = queue.read_block(buffer.data(), size);
                // The buffer holds 3 * block, so a read must return min(size, stored bytes) even
                // when that spans several blocks, not stop at one block's end.
                ASSERT_EQ(std::min<size_t>(static_cast<size_t>(size), model.size()),
                          static_cast<size_t>(count));
                for (int i = 0; i < count; ++i) {
                    ASSERT_EQ(model.front(), buffer[static_cast<size_t>(i)]);
                    model.pop_front();
                }
            }
            // After every step, the byte count and emptiness must match the model.
            ASSERT_EQ(static_cast<int>(model.size()), queue.bytes_available());
            ASSERT_EQ(model.empty(), queue.is_empty());
        }
    }
}

}  // namespace
