// The application face of an RPC connection: named packets, transactions with time-outs, the
// handlers that receive them, and the connection's latency figures. It does no I/O: the RPC
// socket moves its outgoing queue to the channel and hands it received blocks.
#pragma once

#include <google/protobuf/message_lite.h>

#include <cstdint>
#include <string>

#include "velk_rpc/proto/velk_rpc_keepalive.pb.h"
#include "velk_rpc/velk_rpc_channel_handlers.h"
#include "velk_rpc/velk_rpc_channel_transaction.h"

// One outgoing frame: header and serialized payload. Records are pooled process-wide and keep
// their buffers, so steady traffic allocates nothing.
struct velk_rpc_tx_entry {
    velk_frame_header header;
    std::string payload;
    velk_rpc_tx_entry* next = nullptr;
};

class velk_rpc_channel_interface {
  public:
    static constexpr uint32_t max_payload_size = 4000000;
    // Called after every keepalive ping with failed and the four latency figures.
    using keepalive_result_callback = void (*)(void* context, bool failed, int observed, int observed_average,
                                               int peer, int peer_average);
    using ping_transaction =
        velk_rpc_channel_transaction_cb_1arg<velk_server_rpc::keepalive_info, velk_server_rpc::keepalive_info,
                                             velk_rpc_channel_interface>;

    velk_rpc_channel_interface();
    ~velk_rpc_channel_interface();
    velk_rpc_channel_interface(const velk_rpc_channel_interface&) = delete;
    velk_rpc_channel_interface& operator=(const velk_rpc_channel_interface&) = delete;

    // 1 registered (the interface owns the handler from then on), 0 refused (the caller keeps it).
    int register_packet_handler(velk_rpc_channel_packet_handler_base* handler);
    int register_transaction_handler(velk_rpc_channel_transaction_handler_base* handler);

    // 1 queued, 0 not.
    int tx_send_packet(const char* service_name, const google::protobuf::MessageLite& message);
    // The interface owns the transaction from this call on, in every case. 1 sent, 0 not.
    int tx_own_and_send_transaction_ci(velk_rpc_channel_transaction_private_base* transaction);
    int rx_store_block(const velk_frame_header& header, const uint8_t* payload, uint32_t size);

    bool has_outgoing() const { return tx_head_ != nullptr; }
    // Pops one outgoing entry; give it back with release_outgoing once sent.
    velk_rpc_tx_entry* take_outgoing();
    static void release_outgoing(velk_rpc_tx_entry* entry);

    void send_transaction_response(uint32_t transaction_id, const google::protobuf::MessageLite& response);
    void send_transaction_failure_response(uint32_t transaction_id, int code, const char* text);

    // Disables sending and fails every pending transaction (code 30).
    void shutdown();
    // Drops pending transactions (no callbacks) and the outgoing queue.
    void reset();
    // The once-a-second time-out step.
    void tick_transactions();
    // The once-a-second keepalive step: sends "rpc/ping" every 27 to 33 seconds.
    void keepalive_step();
    static void update_my_latency(ping_transaction* transaction, velk_rpc_channel_interface* interface);
    void set_keepalive_result_callback(keepalive_result_callback callback, void* context);

    bool disabled() const { return disabled_; }
    int pending_count() const;
    int keepalive_countdown() const { return keepalive_countdown_; }
    int observed_latency_ms() const { return observed_latency_ms_; }
    int observed_average_ms() const { return observed_average_ms_; }
    int peer_latency_ms() const { return peer_latency_ms_; }
    int peer_average_ms() const { return peer_average_ms_; }

    // Resets the process-wide transaction id counter (tests).
    static void reset_transaction_ids_for_tests();

  private:
    velk_rpc_tx_entry* new_entry();
    void queue_entry(velk_rpc_tx_entry* entry);
    bool serialize_into(const char* where, const char* name, const google::protobuf::MessageLite& message,
                        std::string* out);
    void handle_received_packet(const velk_frame_header& header, const uint8_t* payload, uint32_t size);
    void handle_received_transaction(const velk_frame_header& header, const uint8_t* payload, uint32_t size);
    void handle_transaction_response(const velk_frame_header& header, const uint8_t* payload, uint32_t size);
    void drop_pending();

    velk_rpc_tx_entry* tx_head_ = nullptr;
    velk_rpc_tx_entry* tx_tail_ = nullptr;
    velk_rpc_channel_transaction_private_base* pending_ = nullptr;
    velk_rpc_channel_packet_handler_base* packet_handlers_ = nullptr;
    velk_rpc_channel_transaction_handler_base* transaction_handlers_ = nullptr;
    bool disabled_ = false;
    uint64_t ping_sent_ms_ = 0;
    int keepalive_countdown_ = 30;
    int observed_latency_ms_ = 0;
    int observed_average_ms_ = 0;
    int peer_latency_ms_ = 0;
    int peer_average_ms_ = 0;
    keepalive_result_callback keepalive_callback_ = nullptr;
    void* keepalive_context_ = nullptr;
};
