// Shared pieces of the RPC tests: the development key sets, frame builders, and a pump that moves
// bytes between two channels in memory.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "velk_rpc/velk_rpc_channel_authenticated.h"
#include "velk_rpc/vrk.h"

struct test_keys {
    std::unique_ptr<vrk> root_private;  // keys/dev_root.key
    std::unique_ptr<vrk> root;          // keys/dev_root.pub
    std::unique_ptr<vrk> client;        // keys/dev_client.key
    std::unique_ptr<vrk> server;        // keys/dev_server.key
};
// Loaded once per process.
const test_keys& dev_keys();
std::unique_ptr<vrk> load_key_file(const std::string& name, bool is_private);
std::string key_path(const std::string& name);
// A public key text "0:name:id:<DER>:" whose modulus has `bits` bits (odd, top bits set) and exponent
// 65537; nothing else about it is a real key, so only checks made before any key check pass it.
std::string oversized_public_key_text(const char* name, const char* id, int bits);

// A line frame (header + payload) as bytes.
std::string line_frame(const std::string& payload);
// An RPC frame (header frame + payload frame) as bytes.
std::string rpc_frame(const velk_frame_header& header, const std::string& payload);
std::string auth_frame(const velk_rpc::velk_rpc_channel_auth& message);

// Moves everything each side has to send to the other, until neither has anything.
void pump(velk_rpc_channel_authenticated& a, velk_rpc_channel_authenticated& b);
// Drains a channel's output.
std::string drain(velk_rpc_channel_authenticated& channel);
std::string drain(velk_rpc_channel_base& channel);

// Collects status callbacks of a channel.
struct status_log {
    int calls = 0;
    bool success = false;
    std::string failure;
    static void callback(void* context, const char* fail_text);
};
