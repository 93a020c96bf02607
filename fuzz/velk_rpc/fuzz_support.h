// Shared by the channel fuzz targets: an interface with handlers behind a channel.
#pragma once

#include <cstddef>
#include <cstdint>

#include "velk_rpc/proto/velk_rpc_keepalive.pb.h"
#include "velk_rpc/velk_rpc_channel_authenticated.h"
#include "velk_rpc/velk_rpc_channel_interface.h"

// Feeds data to the channel in pieces (sized by piece_seed), moving data frames to the interface
// and the interface's output back to the channel, as the RPC socket does.
inline void fuzz_drive_channel(velk_rpc_channel_authenticated& channel, const uint8_t* data, size_t size,
                               uint8_t piece_seed) {
    velk_rpc_channel_interface iface;
    iface.register_packet_handler(new velk_rpc_packet_callback_handler<velk_server_rpc::keepalive_info>(
        "text_block", [](auto*, auto&, auto&) {}));
    iface.register_packet_handler(new velk_rpc_raw_packet_handler("raw", [](auto&, auto, auto) {}));
    char out[31996];
    while (channel.tx_get_bytes(out, sizeof(out)) > 0) {
    }
    const size_t piece = 1 + piece_seed * 37;
    for (size_t at = 0; at < size; at += piece) {
        const size_t n = size - at < piece ? size - at : piece;
        channel.rx_store_bytes(data + at, static_cast<uint32_t>(n));
        const velk_frame_header* header = nullptr;
        const uint8_t* payload = nullptr;
        uint32_t payload_size = 0;
        while (channel.in_data_mode() && channel.rx_get_block(&header, &payload, &payload_size)) {
            if (!channel.in_data_mode())
                __builtin_trap();  // never a data frame before authentication
            iface.rx_store_block(*header, payload, payload_size);
        }
        while (iface.has_outgoing()) {
            velk_rpc_tx_entry* entry = iface.take_outgoing();
            channel.tx_send_block(entry->header, entry->payload.data(),
                                  static_cast<uint32_t>(entry->payload.size()));
            velk_rpc_channel_interface::release_outgoing(entry);
        }
        iface.tick_transactions();
        while (channel.tx_get_bytes(out, sizeof(out)) > 0) {
        }
        channel.failure_reason();
    }
}
