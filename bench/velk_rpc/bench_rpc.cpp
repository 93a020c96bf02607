// Receive path: framed bytes -> authenticated channel -> channel interface -> packet handler, for
// "text_block" packets of 100 bytes and 4 KiB, beside zlib's crc32 over the same bytes.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "client_rpc/proto/vci_rpc_base.pb.h"
#include "foundation/log.h"
#include "foundation/testing/allocation_counter.h"
#include "velk_rpc/velk_builtin_keys.h"
#include "velk_rpc/velk_rpc_channel_authenticated.h"
#include "velk_rpc/velk_rpc_channel_interface.h"
#include "velk_rpc/vrk.h"

namespace {

using text_block = velk_client_rpc::text_block;
// The batch is framed once in the fixture and replayed whole on every receive_batch call.
constexpr int packets_per_batch = 4096;
constexpr uint32_t read_size = 262144;  // what one socket read hands the channel at most

// Repeats until from's tx_get_bytes returns 0, handing each chunk to the other side; the static
// buffer is shared by every call.
void move_all(velk_rpc_channel_authenticated& from, velk_rpc_channel_authenticated& to) {
    static char buffer[31996];
    uint32_t n;
    while ((n = from.tx_get_bytes(buffer, sizeof(buffer))) > 0) to.rx_store_bytes(buffer, n);
}

// Imports the text as a private key (ivkt) or a public one (ipkt), and aborts the process if the
// file cannot be read or imported, since no benchmark here can run without both keys.
std::unique_ptr<vrk> load_key(const char* name, bool is_private) {
    std::string text;
    auto key = std::make_unique<vrk>();
    const std::string file = std::string(QV_KEYS_DIR) + "/" + name;
    if (!velk_read_key_text_file(file.c_str(), &text) ||
        !(is_private ? key->ivkt(text.c_str()) : key->ipkt(text.c_str()))) {
        std::fprintf(stderr, "bench_rpc: %s does not hold a usable key\n", file.c_str());
        std::abort();
    }
    return key;
}

// The server side's keys as qvserver has them: its own key set, certified by the root that must
// certify the client's (the client refuses a server that shows the client's own key).
const vrk* server_key() {
    // Static, so the key is loaded on the first call only and kept for the process.
    static std::unique_ptr<vrk> key = load_key("dev_server.key", true);
    return key.get();
}

const vrk* root_key() {
    static std::unique_ptr<vrk> key = load_key("dev_root.pub", false);
    return key.get();
}

// An authenticated pair, the client's built-in key set against the server's, and a batch of framed
// packets as the server would send them, received by the client.
struct receive_fixture {
    explicit receive_fixture(size_t payload_size)
        : sender(server_key(), velk_rpc_channel_base::role_server, velk_rpc_channel_base::mode_auth,
                 root_key()),
          receiver(velk_own_key(), velk_rpc_channel_base::role_client) {
        // A fixed ten rounds in each direction carry the handshake; the in_data_mode check after
        // them is what confirms that was enough.
        for (int i = 0; i < 10; i++) {
            move_all(receiver, sender);
            move_all(sender, receiver);
        }
        if (!sender.in_data_mode() || !receiver.in_data_mode()) {
            std::fprintf(stderr, "bench_rpc: the client and server channels did not authenticate\n");
            std::abort();
        }
        // The handler adds each payload's length to received_bytes, which receive_path later
        // checks for lost packets.
        iface.register_packet_handler(new velk_rpc_packet_callback_handler<text_block>(
            "text_block", [this](auto*, auto&, text_block& m) { received_bytes += m.text().size(); }));
        velk_rpc_channel_interface sending;
        text_block message;
        message.set_text(std::string(payload_size, 'g'));
        // Packets are queued on a separate interface and then drained into sender as framed
        // blocks, releasing each entry after it has been sent.
        for (int i = 0; i < packets_per_batch; i++) sending.tx_send_packet("text_block", message);
        while (sending.has_outgoing()) {
            velk_rpc_tx_entry* entry = sending.take_outgoing();
            sender.tx_send_block(entry->header, entry->payload.data(),
                                 static_cast<uint32_t>(entry->payload.size()));
            velk_rpc_channel_interface::release_outgoing(entry);
        }
        char buffer[31996];
        uint32_t n;
        while ((n = sender.tx_get_bytes(buffer, sizeof(buffer))) > 0) framed.append(buffer, n);
    }

    // One batch through the whole receive path, in socket-read-sized pieces.
    void receive_batch() {
        // Feeds framed in read_size pieces, e.g. 600000 bytes arrive as 262144, 262144 and 75712.
        for (size_t at = 0; at < framed.size(); at += read_size) {
            const uint32_t n = static_cast<uint32_t>(std::min<size_t>(read_size, framed.size() - at));
            receiver.rx_store_bytes(framed.data() + at, n);
            const velk_frame_header* header = nullptr;
            const uint8_t* payload = nullptr;
            uint32_t size = 0;
            // Takes every complete block after each piece; a block cut across two pieces stays
            // buffered in receiver until the next piece completes it.
            while (receiver.rx_get_block(&header, &payload, &size))
                iface.rx_store_block(*header, payload, size);
        }
    }

    velk_rpc_channel_authenticated sender;
    velk_rpc_channel_authenticated receiver;
    velk_rpc_channel_interface iface;
    std::string framed;
    size_t received_bytes = 0;
};

void receive_path(benchmark::State& state) {
    log_level = 0;
    receive_fixture fixture(static_cast<size_t>(state.range(0)));
    // The warm-up batch also adds to received_bytes, which is why the check below uses batches +
    // 1.
    fixture.receive_batch();  // warm-up
    long allocations = 0;
    int64_t batches = 0;
    for (auto _ : state) {
        // Counting covers only receive_batch, not the benchmark loop's own work.
        allocation_counting(true);
        fixture.receive_batch();
        allocation_counting(false);
        allocations += allocation_count();
        batches++;
    }
    // For 100-byte payloads and 3 timed batches the handler must have seen 4 × 4096 × 100 =
    // 1,638,400 bytes.
    if (fixture.received_bytes != static_cast<size_t>(batches + 1) * packets_per_batch * state.range(0)) {
        state.SkipWithError("lost packets");
    }
    // Bytes processed counts framed wire bytes, headers included, not just payload.
    state.SetBytesProcessed(batches * static_cast<int64_t>(fixture.framed.size()));
    state.SetItemsProcessed(batches * packets_per_batch);
    state.counters["allocs_per_packet"] =
        static_cast<double>(allocations) / static_cast<double>(batches * packets_per_batch);
}

void crc32_same_bytes(benchmark::State& state) {
    // Builds the same fixture but only checksums its framed bytes, giving a per-byte baseline for
    // the receive path.
    receive_fixture fixture(static_cast<size_t>(state.range(0)));
    const auto* bytes = reinterpret_cast<const Bytef*>(fixture.framed.data());
    for (auto _ : state) {
        benchmark::DoNotOptimize(crc32(0L, bytes, static_cast<uInt>(fixture.framed.size())));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(fixture.framed.size()));
    state.SetItemsProcessed(state.iterations() * packets_per_batch);
}

}  // namespace

BENCHMARK(receive_path)->Arg(100)->Arg(4096)->Unit(benchmark::kMicrosecond);
BENCHMARK(crc32_same_bytes)->Arg(100)->Arg(4096)->Unit(benchmark::kMicrosecond);
