#include "velk_rpc/rpc_byte_queue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

// A limited queue whose front has been consumed: the room the limit leaves is smaller than the
// request even after the queue regrows, and the bytes must not be written past it.
TEST(RpcByteQueue, RefusesWhatItsLimitHasNoRoomFor) {
    rpc_byte_queue queue;
    queue.set_limit(100);
    const std::string sixty(60, 'a');
    ASSERT_TRUE(queue.append(sixty.data(), sixty.size()));
    queue.consume(10);
    EXPECT_FALSE(queue.append(sixty.data(), sixty.size()));
    EXPECT_FALSE(queue.append_with(60, [](uint8_t* out) {
        std::fill(out, out + 60, 'b');
        return 60;
    }));
    EXPECT_EQ(queue.size(), 50u);
    const std::string fifty(50, 'c');
    ASSERT_TRUE(queue.append(fifty.data(), fifty.size()));
    EXPECT_EQ(queue.size(), 100u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(queue.data()), queue.size()),
              std::string(50, 'a') + fifty);
    EXPECT_FALSE(queue.append("d", 1));
    EXPECT_EQ(queue.space(), 0u);
}

}  // namespace
