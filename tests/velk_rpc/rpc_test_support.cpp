/*
 * Builds what the RPC tests share. The development keys are read from QV_KEYS_DIR once per
 * process. A public-key text is assembled from hand-built DER with a chosen modulus size. Line and
 * RPC frames are made with the real line-framer header builder. Helpers drain channel output, or
 * shuttle it between two in-memory channels until both are quiet.
 */
#include "tests/velk_rpc/rpc_test_support.h"

#include <gtest/gtest.h>

#include "velk_rpc/velk_builtin_keys.h"

std::string key_path(const std::string& name) {
    return std::string(QV_KEYS_DIR) + "/" + name;
}

// Returns nullptr when the file cannot be read or the text fails to import. ivkt is used for
// private key text and ipkt for public key text.
std::unique_ptr<vrk> load_key_file(const std::string& name, bool is_private) {
    std::string text;
    auto key = std::make_unique<vrk>();
    if (!velk_read_key_text_file(key_path(name).c_str(), &text))
        return nullptr;
    if (!(is_private ? key->ivkt(text.c_str()) : key->ipkt(text.c_str())))
        return nullptr;
    return key;
}

namespace {
// Encodes a DER length. Values under 128 use the one-byte short form. Larger values use 0x80 |
// byte count followed by the big-endian bytes, so 300 becomes 0x82 0x01 0x2c.
std::string der_length(size_t n) {
    if (n < 128)
        return std::string(1, static_cast<char>(n));
    std::string bytes;
    for (; n; n >>= 8) bytes.insert(bytes.begin(), static_cast<char>(n & 0xff));
    return std::string(1, static_cast<char>(0x80 | bytes.size())) + bytes;
}
std::string der_integer(const std::string& big_endian) {
    return "\x02" + der_length(big_endian.size()) + big_endian;
}
}  // namespace

std::string oversized_public_key_text(const char* name, const char* id, int bits) {
    std::string modulus(1, '\0');  // keeps the integer positive
    // For bits = 4096 this gives 512 bytes after the leading zero. The integer content is then 513
    // bytes, and its length encodes as 0x82 0x02 0x01.
    modulus += std::string(bits / 8, '\x5b');
    modulus[1] = static_cast<char>(0xc3);
    modulus.back() = '\x2f';
    const std::string body = der_integer(modulus) + der_integer(std::string("\x01\x00\x01", 3));
    // 0x30 is the DER SEQUENCE tag that wraps the modulus and exponent integers.
    const std::string der = "\x30" + der_length(body.size()) + body;
    return std::string("0:") + name + ":" + id + ":" +
           velk_base64_encode(reinterpret_cast<const uint8_t*>(der.data()), der.size()) + ":";
}

// The function-local static is initialized on first use only. A key that fails to load stays null,
// and callers that use .get() pass that null on.
const test_keys& dev_keys() {
    static test_keys keys = [] {
        test_keys k;
        k.root_private = load_key_file("dev_root.key", true);
        k.root = load_key_file("dev_root.pub", false);
        k.client = load_key_file("dev_client.key", true);
        k.server = load_key_file("dev_server.key", true);
        return k;
    }();
    return keys;
}

// Builds the header with velk_line_framer_basic::build_header, so these bytes match what the
// framer itself emits. ProtoFramer compares them directly.
std::string line_frame(const std::string& payload) {
    uint8_t header[velk_line_framer_basic::header_size];
    velk_line_framer_basic::build_header(header, payload.data(), static_cast<uint32_t>(payload.size()));
    return std::string(reinterpret_cast<char*>(header), sizeof(header)) + payload;
}

std::string rpc_frame(const velk_frame_header& header, const std::string& payload) {
    return line_frame(header.SerializeAsString()) + line_frame(payload);
}

std::string auth_frame(const velk_rpc::velk_rpc_channel_auth& message) {
    velk_frame_header header;
    header.set_proto_name("velk_rpc.velk_rpc_channel_auth");
    header.set_auth_frame(1);
    return rpc_frame(header, message.SerializeAsString());
}

// Reads in chunks of at most 31996 bytes until tx_get_bytes returns 0, so everything queued at the
// time of the call is returned.
std::string drain(velk_rpc_channel_authenticated& channel) {
    std::string out;
    char buffer[31996];
    uint32_t n;
    while ((n = channel.tx_get_bytes(buffer, sizeof(buffer))) > 0) out.append(buffer, n);
    return out;
}

std::string drain(velk_rpc_channel_base& channel) {
    std::string out;
    char buffer[31996];
    uint32_t n;
    while ((n = channel.tx_get_bytes(buffer, sizeof(buffer))) > 0) out.append(buffer, n);
    return out;
}

// Both sides are drained before either is fed, so each round moves one batch in each direction.
// The pump stops once both sides are silent, or after 20 rounds even if traffic remains.
void pump(velk_rpc_channel_authenticated& a, velk_rpc_channel_authenticated& b) {
    for (int round = 0; round < 20; round++) {
        const std::string to_b = drain(a);
        const std::string to_a = drain(b);
        if (to_b.empty() && to_a.empty())
            return;
        if (!to_b.empty())
            b.rx_store_bytes(to_b.data(), static_cast<uint32_t>(to_b.size()));
        if (!to_a.empty())
            a.rx_store_bytes(to_a.data(), static_cast<uint32_t>(to_a.size()));
    }
}

// context must point to a status_log. A null fail_text counts as success, and calls counts both
// outcomes.
void status_log::callback(void* context, const char* fail_text) {
    auto* log = static_cast<status_log*>(context);
    log->calls++;
    if (fail_text) {
        log->failure = fail_text;
    } else {
        log->success = true;
    }
}
