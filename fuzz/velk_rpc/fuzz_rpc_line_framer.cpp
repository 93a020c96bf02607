// The line framer fed arbitrary bytes in arbitrary pieces.
#include <cstddef>
#include <cstdint>

#include "foundation/log.h"
#include "velk_rpc/velk_line_framer_basic.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    log_level = 0;
    if (size < 1)
        return 0;
    // The first byte sets the piece size, so frames arrive split at every possible point.
    const size_t piece = (data[0] % 32) + 1;
    data++;
    size--;
    velk_line_framer_basic framer;
    for (size_t at = 0; at < size; at += piece) {
        const size_t n = size - at < piece ? size - at : piece;
        framer.rx_store_framed_bytes(data + at, static_cast<uint32_t>(n));
        const uint8_t* block = nullptr;
        uint32_t block_size = 0;
        while (framer.rx_get_data_block(&block, &block_size)) {
            if (block_size > velk_line_framer_basic::max_frame_size)
                __builtin_trap();
            volatile uint8_t sink = block_size ? block[block_size - 1] : 0;
            (void)sink;
        }
        if (framer.state() == velk_line_framer_basic::state_failed && !framer.failure_reason())
            __builtin_trap();
    }
    return 0;
}
