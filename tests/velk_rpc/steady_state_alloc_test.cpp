// A connection in steady state makes no heap allocation per frame: counted with a replaced
// operator new (foundation/testing) around a stream of packets through two complete in-memory stacks.
#include <gtest/gtest.h>

#include "client_rpc/proto/vci_rpc_base.pb.h"
#include "foundation/testing/allocation_counter.h"
#include "tests/velk_rpc/rpc_test_support.h"
#include "velk_rpc/velk_rpc_channel_interface.h"

namespace {

using text_block = velk_client_rpc::text_block;

// Pairs an authenticated channel with a channel interface, as a full connection stack with no
// socket. process() moves blocks between the two layers.
struct stack {
    stack(const vrk* key, int role) : channel(key, role, 1, dev_keys().root.get()) {}
    velk_rpc_channel_authenticated channel;
    velk_rpc_channel_interface iface;

    // First hands every complete inbound block to the interface. Then it moves each queued
    // outgoing entry into the channel and gives the entry back through release_outgoing.
    void process() {
        const velk_frame_header* header = nullptr;
        const uint8_t* payload = nullptr;
        uint32_t size = 0;
        while (channel.rx_get_block(&header, &payload, &size)) iface.rx_store_block(*header, payload, size);
        while (iface.has_outgoing()) {
            velk_rpc_tx_entry* entry = iface.take_outgoing();
            channel.tx_send_block(entry->header, entry->payload.data(),
                                  static_cast<uint32_t>(entry->payload.size()));
            velk_rpc_channel_interface::release_outgoing(entry);
        }
    }
};

// Copies all pending output through a buffer the caller owns, so the transfer itself adds no heap
// allocation.
void move_bytes(stack& from, stack& to, char* buffer, uint32_t size) {
    uint32_t n;
    while ((n = from.channel.tx_get_bytes(buffer, size)) > 0) to.channel.rx_store_bytes(buffer, n);
}

TEST(SteadyState, NoAllocationPerFrame) {
    stack client(dev_keys().client.get(), 1);
    stack server(dev_keys().server.get(), 2);
    // pump completes the handshake in memory before anything is counted.
    pump(client.channel, server.channel);
    ASSERT_TRUE(client.channel.in_data_mode());
    long received = 0;
    server.iface.register_packet_handler(new velk_rpc_packet_callback_handler<text_block>(
        "text_block", [&](auto*, auto&, text_block& m) { received += static_cast<long>(m.text().size()); }));
    // The transfer buffer is static, which keeps it out of the counted window.
    static char buffer[31996];
    for (size_t payload_size : {100u, 4096u}) {
        text_block message;
        message.set_text(std::string(payload_size, 'p'));
        auto send_batch = [&](int n) {
            for (int i = 0; i < n; i++) {
                client.iface.tx_send_packet("text_block", message);
                // Every eighth packet, the batch is sent and delivered through both stacks. 64
                // packets make 8 warm-up rounds, and 2000 packets make 250 counted rounds.
                if (i % 8 == 7) {
                    client.process();
                    move_bytes(client, server, buffer, sizeof(buffer));
                    server.process();
                }
            }
        };
        send_batch(64);  // warm-up: queues and pools reach their working size
        received = 0;
        allocation_counting(true);
        send_batch(2000);
        allocation_counting(false);
        // received counts payload bytes, so it must reach 2000 × 100 = 200000, then 2000 × 4096 =
        // 8192000.
        EXPECT_EQ(received, static_cast<long>(2000 * payload_size));
        EXPECT_EQ(allocation_count(), 0) << payload_size << "-byte packets";
    }
}

}  // namespace
