// Feeds a byte-coded sequence of writes, reads, clears and limit changes to velk_data_queue and
// checks every answer against a plain FIFO model: order, counts, space, emptiness and fullness.
//
// Input: byte 0 picks the block limit (0: none, else 1..8 blocks); then each operation is one
// opcode byte followed by two size bytes (little end first).

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <vector>

#include "net/velk_data_queue.h"

namespace {

void check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) {
        return 0;
    }
    const int limit = data[0] % 9 == 0 ? -1 : data[0] % 9;
    velk_data_queue queue(limit);
    std::deque<uint8_t> model;
    std::vector<uint8_t> buffer(3 * velk_data_queue::block_size);
    uint8_t next_byte = 0;
    for (size_t at = 1; at + 3 <= size; at += 3) {
        const uint8_t opcode = data[at] % 4;
        const int amount = (data[at + 1] | (data[at + 2] << 8)) % static_cast<int>(buffer.size());
        switch (opcode) {
            case 0:
            case 1: {  // write
                for (int i = 0; i < amount; ++i) {
                    buffer[static_cast<size_t>(i)] = next_byte++;
                }
                int stored = queue.write_bytes(buffer.data(), amount);
                check(stored >= 0 && stored <= amount);
                if (stored < amount) {
                    check(queue.is_full() && limit > 0);
                }
                next_byte = static_cast<uint8_t>(next_byte - (amount - stored));
                model.insert(model.end(), buffer.begin(), buffer.begin() + stored);
                break;
            }
            case 2: {  // read
                int count = queue.read_block(buffer.data(), amount);
                check(static_cast<size_t>(count) == (model.size() < static_cast<size_t>(amount)
                                                         ? model.size()
                                                         : static_cast<size_t>(amount)));
                for (int i = 0; i < count; ++i) {
                    check(buffer[static_cast<size_t>(i)] == model.front());
                    model.pop_front();
                }
                break;
            }
            default:  // clear
                if (amount % 8 == 0) {
                    queue.clear();
                    model.clear();
                    check(!queue.is_full());
                }
                break;
        }
        check(queue.bytes_available() == static_cast<int>(model.size()));
        check(queue.is_empty() == model.empty());
        int space = queue.get_remaining_space();
        if (limit < 0) {
            check(space == -1);
        } else {
            check(space >= 0 &&
                  space <= limit * velk_data_queue::block_size - static_cast<int>(model.size()));
            check(queue.block_count() <= limit);
        }
    }
    return 0;
}
