/*
 * Runs the authenticated handshake on top of velk_rpc_channel_base. Once the base has negotiated
 * the text protocol, both sides exchange velk_rpc_channel_auth messages in frames whose header has
 * auth_frame 1, and data frames pass only in state_data. The client opens with step 1 (nonce and
 * public key), the server answers with step 2, the client replies with step 3 and the server ends
 * with a step 4 verdict; step 5 closes from either side. rx_get_block_available drains auth frames
 * into handle_auth_packet, which checks each step against state_. Every failure funnels through
 * general_auth_failure, where the first reason sticks.
 */
#include "velk_rpc/velk_rpc_channel_authenticated.h"

#include <openssl/rand.h>

#include "velk_rpc/rpc_notify.h"
#include "velk_rpc/velk_builtin_keys.h"

namespace {
// Minimum accepted nonce length in characters, and the length velk_make_nonce produces: one
// character per random byte.
constexpr int nonce_length = 16;
constexpr int auth_module = MODULE_RPC_AUTH_CHANNEL;
}  // namespace

// Returns an empty string when the generator fails; start and compute_server_answer both treat an
// empty nonce as an internal error.
std::string velk_make_nonce() {
    // Challenges must not be predictable, or a recorded answer could be replayed.
    uint8_t random[nonce_length];
    if (RAND_bytes(random, sizeof(random)) != 1)
        return std::string();
    static const char digits[] = "0123456789abcdefghijklmnopqrstuv";
    std::string nonce;
    // Each byte keeps its top five bits, an index 0 to 31 into the 32 digits: byte 200 gives 200
    // >> 3 = 25, which is 'p'.
    for (uint8_t r : random) nonce += digits[r >> 3];
    return nonce;
}

// Calling start here means a client in an authenticating mode queues its step 1 frame as soon as
// it is built, before any byte is received.
velk_rpc_channel_authenticated::velk_rpc_channel_authenticated(const vrk* own_key, int role,
                                                               int protocol_mode, const vrk* root_key)
    : role_(role), base_(role, protocol_mode), own_key_(own_key), root_key_(root_key) {
    start();
}

void velk_rpc_channel_authenticated::start() {
    // A bad role sets state_failed and failure_ directly, bypassing general_auth_failure, so no
    // status callback fires for it.
    if (role_ != velk_rpc_channel_base::role_client && role_ != velk_rpc_channel_base::role_server) {
        rpc_notify(NOTIFY_SANITY, auth_module,
                   "velk_rpc_channel_authenticated created with bogus server/client flag.");
        state_ = state_failed;
        failure_ = "Internal Error";
        return;
    }
    // The server sends nothing first; it waits for the client's step 1 frame.
    if (role_ == velk_rpc_channel_base::role_server) {
        state_ = state_server_wait_client_nonce;
        return;
    }
    // A client that offers only the no-auth protocol sends no auth message and waits in
    // state_client_noauth until the base reports protocol 3.
    if (base_.protocol_mode() == velk_rpc_channel_base::mode_noauth) {
        state_ = state_client_noauth;
        return;
    }
    state_ = state_client_wait_server_nonce;
    own_nonce_ = velk_make_nonce();
    std::string public_text;
    // Step 1 needs both a nonce and the exported text of the client's own key; either missing ends
    // the handshake.
    if (own_nonce_.empty() || !own_key_ || !own_key_->epkt(&public_text)) {
        rpc_notify(NOTIFY_SANITY, auth_module,
                   "Error in velk_rpc_channel_authenticated::start(), no usable own key or nonce.");
        general_auth_failure("Internal Error");
        return;
    }
    // auth_message_ is shared scratch: it builds this outgoing step 1 and later holds each parsed
    // incoming message.
    auth_message_.Clear();
    auth_message_.set_auth_step(1);
    auth_message_.set_client_nonce(own_nonce_);
    auth_message_.set_client_public_key(public_text);
    send_oob_auth_proto(auth_message_);
}

void velk_rpc_channel_authenticated::reset() {
    // A fresh token expires every weak copy held by pending pool completions, so an answer
    // computed for the previous connection is dropped.
    work_token_ = std::make_shared<int>(0);
    base_.reset();
    failure_.clear();
    own_nonce_.clear();
    peer_key_.reset();
    // start picks the opening state again and, for a client, queues a new step 1 with a new nonce.
    start();
}

void velk_rpc_channel_authenticated::set_status_callback(status_callback callback, void* context) {
    status_callback_ = callback;
    status_context_ = context;
}

const char* velk_rpc_channel_authenticated::peer_name() const {
    // The returned pointer lives inside peer_key_, so it dangles once a failure or reset releases
    // that key.
    return peer_key_ ? peer_key_->key_name().c_str() : nullptr;
}

const char* velk_rpc_channel_authenticated::framing_failure() {
    // Reports a failure of the base channel or its framer using the base's combined text, or null
    // while both are healthy.
    return base_.has_failed() || base_.framer().has_failed() ? base_.failure_reason() : nullptr;
}

// Joins the given reason and any framing text, e.g. "Protocol Error - <framer text>"; with both
// null a fixed text is used. Only the first failure is stored and passed to the status callback;
// later calls just log.
void velk_rpc_channel_authenticated::general_auth_failure(const char* reason) {
    // Nonce and peer key are cleared even when an earlier failure is already recorded.
    own_nonce_.clear();
    peer_key_.reset();
    state_ = state_failed;
    const char* framing = framing_failure();
    std::string text;
    if (reason && framing) {
        text = std::string(reason) + " - " + framing;
    } else if (reason) {
        text = reason;
    } else if (framing) {
        text = framing;
    } else {
        rpc_notify(NOTIFY_SANITY, auth_module, "velk_rpc_channel_authenticated double null failure string?");
        text = "internal failure - double null(?)";
    }
    if (!failure_.empty()) {
        rpc_notify(
            NOTIFY_SANITY, auth_module,
            "velk_rpc_channel_authenticated::general_auth_failure(), already got failure reason '%s', new "
            "fail string '%s'.",
            failure_.c_str(), text.c_str());
        return;
    }
    failure_ = text;
    if (status_callback_)
        status_callback_(status_context_, failure_.c_str());
}

// The nonce is no longer needed once the handshake is over; the callback's null text tells the
// owner the channel is usable.
void velk_rpc_channel_authenticated::enter_data_mode() {
    state_ = state_data;
    own_nonce_.clear();
    if (status_callback_)
        status_callback_(status_context_, nullptr);
}

const char* velk_rpc_channel_authenticated::failure_reason() {
    if (!failure_.empty())
        return failure_.c_str();
    // A framing failure noticed here becomes an auth failure on the spot, which also sets
    // state_failed and fires the status callback.
    if (framing_failure())
        general_auth_failure(nullptr);
    return failure_.empty() ? nullptr : failure_.c_str();
}

uint32_t velk_rpc_channel_authenticated::rx_store_bytes(const void* data, uint32_t size) {
    // After failure nothing more is taken, so the returned 0 tells the caller the bytes were
    // refused.
    if (state_ == state_failed)
        return 0;
    const uint32_t taken = base_.rx_store_bytes(data, size);
    // During the handshake auth frames are handled as soon as they arrive; in data mode the owner
    // pulls frames itself through rx_get_block_available.
    if (state_ != state_data)
        process_received();
    return taken;
}

void velk_rpc_channel_authenticated::process_received() {
    rx_get_block_available();
}

// Returns true only for a data frame in data mode, left held in the framer for rx_get_block; auth
// frames met on the way are consumed and handled here.
bool velk_rpc_channel_authenticated::rx_get_block_available() {
    if (state_ == state_failed)
        return false;
    // Protocol 3 is the no-auth protocol chosen by the base, so such a channel skips the handshake
    // and enters data mode directly.
    if (state_ != state_data && base_.state() == velk_rpc_channel_base::state_negotiated &&
        base_.negotiated_protocol() == 3) {
        enter_data_mode();
    }
    velk_proto_framer& framer = base_.framer();
    // While the answer to the client's nonce is being worked out, later frames wait their turn.
    while (state_ != state_failed && state_ != state_server_signing && framer.rx_get_block_available()) {
        // held_header looks at the held block without taking it, so a data frame stays available
        // for rx_get_block.
        const velk_frame_header& held = framer.held_header();
        if (held.auth_frame() != 1) {
            if (state_ == state_data)
                return true;
            rpc_notify(NOTIFY_PERR, auth_module,
                       "Error in velk_rpc_channel_authenticated::rx_get_block_available(), got data frame in "
                       "non-data mode?");
            general_auth_failure("Protocol Error");
            return false;
        }
        const velk_frame_header* header = nullptr;
        const uint8_t* payload = nullptr;
        uint32_t size = 0;
        // Taking the auth frame releases it so the next pass can reach the following one;
        // handle_auth_packet may change state_ and so end the loop.
        framer.rx_get_block(&header, &payload, &size);
        handle_auth_packet(*header, payload, size);
    }
    // A framer failure found while draining is reported even when no auth frame caused it.
    if (state_ != state_failed && framing_failure())
        general_auth_failure(nullptr);
    return false;
}

bool velk_rpc_channel_authenticated::rx_get_block(const velk_frame_header** out_header,
                                                  const uint8_t** out_payload, uint32_t* out_size) {
    // A true result guarantees a data frame is held; in every other case this returns false before
    // touching the framer.
    if (!rx_get_block_available())
        return false;
    return base_.framer().rx_get_block(out_header, out_payload, out_size);
}

int velk_rpc_channel_authenticated::tx_send_block(const velk_frame_header& header, const void* payload,
                                                  uint32_t size) {
    // The receiving side routes auth_frame 1 into its handshake code, so the upper layer may not
    // send such frames; trying ends the channel.
    if (header.auth_frame() == 1) {
        rpc_notify(NOTIFY_SANITY, auth_module,
                   "velk_rpc_channel_authenticated upper layer attempted to send frame owned by us");
        general_auth_failure("Protocol Error");
        return 0;
    }
    // Before data mode, data frames are refused with 0 and the channel stays up.
    if (state_ != state_data)
        return 0;
    return base_.framer().tx_send_block(header, payload, size);
}

void velk_rpc_channel_authenticated::send_oob_auth_proto(const velk_rpc::velk_rpc_channel_auth& message) {
    const size_t size = message.ByteSizeLong();
    // The same max_auth_frame_size bound is enforced on receive in handle_auth_packet, so a larger
    // message would be refused by the peer.
    if (size > static_cast<size_t>(max_auth_frame_size)) {
        rpc_notify(NOTIFY_SANITY, auth_module,
                   "Error in velk_rpc_channel_authenticated::send_oob_auth_proto(), proto frame size %d is "
                   "too large.",
                   static_cast<int>(size));
        general_auth_failure("Internal Error");
        return;
    }
    // auth_scratch_ is reused across sends to hold the serialized bytes until the framer queues
    // them.
    auth_scratch_.resize(size);
    if (!message.SerializeToArray(auth_scratch_.data(), static_cast<int>(size))) {
        rpc_notify(NOTIFY_SANITY, auth_module,
                   "Error in velk_rpc_channel_authenticated::send_oob_auth_proto(), proto serialize failed?");
        return;
    }
    velk_frame_header header;
    // The proto name and auth_frame 1 are what handle_auth_packet and rx_get_block_available check
    // on the receiving side.
    header.set_proto_name(auth_proto_name);
    header.set_auth_frame(1);
    base_.framer().tx_send_block(header, auth_scratch_.data(), static_cast<uint32_t>(size));
}

void velk_rpc_channel_authenticated::send_close() {
    velk_rpc::velk_rpc_channel_auth message;
    // Step 5 carries no other field; the receiver fails with Peer Requested Close in whatever
    // state it is in.
    message.set_auth_step(5);
    send_oob_auth_proto(message);
}

void velk_rpc_channel_authenticated::handle_auth_packet(const velk_frame_header& header,
                                                        const uint8_t* payload, uint32_t size) {
    if (header.proto_name() != auth_proto_name) {
        rpc_notify(
            NOTIFY_PERR, auth_module,
            "Error in velk_rpc_channel_authenticated::handle_auth_packet(), expected proto type %s, got type "
            "%s.",
            auth_proto_name, header.proto_name().c_str());
        general_auth_failure("Protocol Error");
        return;
    }
    auth_message_.Clear();
    // Oversized payloads are refused before parsing, and a parse failure or a step outside 1 to 5
    // is the same protocol error.
    const bool parsed = size <= static_cast<uint32_t>(max_auth_frame_size) &&
                        auth_message_.ParseFromArray(payload, static_cast<int>(size));
    const int step = parsed ? auth_message_.auth_step() : 0;
    if (!parsed || step < 1 || step > 5) {
        rpc_notify(NOTIFY_PERR, auth_module,
                   "Error in velk_rpc_channel_authenticated::handle_auth_packet(), parse failed.");
        general_auth_failure("Protocol Error");
        return;
    }
    // Maps each step to the only state that accepts it, e.g. step 3 only in
    // state_server_wait_client_hash; slots 0 and 5 are never read because step 0 is refused above
    // and step 5 returns just below.
    static const int wanted_state[6] = {0,
                                        state_server_wait_client_nonce,
                                        state_client_wait_server_nonce,
                                        state_server_wait_client_hash,
                                        state_client_wait_verdict,
                                        0};
    static const char* const wait_names[6] = {"", "cnonce", "snonce", "hash", "verdict", ""};
    // A close request is honoured in any state, ahead of the state check.
    if (step == 5) {
        general_auth_failure("Peer Requested Close");
        return;
    }
    if (state_ != wanted_state[step]) {
        rpc_notify(NOTIFY_PERR, auth_module,
                   "Error in velk_rpc_channel_authenticated::handle_auth_packet(), not in %s wait state.",
                   wait_names[step]);
        general_auth_failure("Protocol Error");
        return;
    }
    switch (step) {
        case 1:
            handle_client_nonce(auth_message_);
            break;
        case 2:
            handle_server_nonce(auth_message_);
            break;
        case 3:
            handle_client_hash(auth_message_);
            break;
        default:
            handle_verdict(auth_message_);
            break;
    }
}

// The key text must be certified by root_key_ or, when that is null, the process-wide root key,
// within velk_max_peer_key_bits; peer_key_ changes only on success.
bool velk_rpc_channel_authenticated::import_certified_peer_key(const std::string& text) {
    if (text.empty())
        return false;
    const vrk* root = root_key_ ? root_key_ : velk_root_key();
    auto key = std::make_unique<vrk>();
    if (!root || !key->ipkt_certified(text.c_str(), velk_max_peer_key_bits(), *root))
        return false;
    // Only a client applies the extra server-key checks.
    if (role_ == velk_rpc_channel_base::role_client && !is_acceptable_server_key(*key))
        return false;
    peer_key_ = std::move(key);
    return true;
}

bool velk_rpc_channel_authenticated::is_acceptable_server_key(const vrk& key) const {
    // The client key set ships with every client, certified by the same root as the server's: a
    // peer holding it could pose as the server and read the player's password.
    if (own_key_ && key.key_id() == own_key_->key_id()) {
        rpc_notify(NOTIFY_PERR, auth_module,
                   "Error in velk_rpc_channel_authenticated::handle_server_nonce(), the server presented "
                   "our own key id '%s'.",
                   key.key_id().c_str());
        return false;
    }
    // An empty configured id accepts any certified key other than our own.
    const std::string& pinned = velk_server_key_id();
    if (!pinned.empty() && key.key_id() != pinned) {
        rpc_notify(
            NOTIFY_PERR, auth_module,
            "Error in velk_rpc_channel_authenticated::handle_server_nonce(), server key id '%s' is not "
            "the configured '%s'.",
            key.key_id().c_str(), pinned.c_str());
        return false;
    }
    return true;
}

// Everything the server's answer to step 1 needs, filled in on whichever thread does the work.
struct velk_rpc_channel_authenticated::server_answer {
    std::string client_nonce, client_public_key;
    const vrk* own_key = nullptr;
    const vrk* root = nullptr;
    int max_peer_bits = 0;
    const char* failure = nullptr;
    std::unique_ptr<vrk> peer_key;
    std::string nonce, signature, public_text;
};

// Static and working only on answer, so it can run on a pool thread without touching the channel;
// the first failing check stops further work and leaves a literal in failure.
void velk_rpc_channel_authenticated::compute_server_answer(server_answer* answer) {
    auto key = std::make_unique<vrk>();
    if (answer->client_public_key.empty() || !answer->root ||
        !key->ipkt_certified(answer->client_public_key.c_str(), answer->max_peer_bits, *answer->root)) {
        answer->failure = "Bad Client Public Key";
        return;
    }
    answer->peer_key = std::move(key);
    answer->nonce = velk_make_nonce();
    if (answer->nonce.empty() || !answer->own_key ||
        !answer->own_key->ss(&answer->signature, answer->client_nonce.c_str()) ||
        !answer->own_key->epkt(&answer->public_text))
        answer->failure = "Internal Error";
}

void velk_rpc_channel_authenticated::handle_client_nonce(const velk_rpc::velk_rpc_channel_auth& message) {
    // Shorter client nonces are refused; longer ones are accepted.
    if (message.client_nonce().size() < nonce_length) {
        general_auth_failure("Bad Client Nonce");
        return;
    }
    // The answer is shared so both pool callbacks keep it alive, whichever runs last.
    auto answer = std::make_shared<server_answer>();
    answer->client_nonce = message.client_nonce();
    answer->client_public_key = message.client_public_key();
    answer->own_key = own_key_;
    answer->root = root_key_ ? root_key_ : velk_root_key();
    answer->max_peer_bits = velk_max_peer_key_bits();
    // Without a pool the key work runs on the caller's thread and the reply is queued before this
    // returns.
    if (!key_work_pool_) {
        compute_server_answer(answer.get());
        finish_client_nonce(*answer);
        return;
    }
    // state_server_signing pauses the receive loop, so frames arriving meanwhile wait in the
    // framer.
    state_ = state_server_signing;
    std::weak_ptr<int> token = work_token_;
    key_work_pool_->submit([answer] { compute_server_answer(answer.get()); },
                           [this, token, answer] {
                               // Destroying or resetting the channel expires the token, and any
                               // state change such as a close means the answer is stale; either
                               // way it is dropped.
                               if (token.expired() || state_ != state_server_signing)
                                   return;
                               finish_client_nonce(*answer);
                               // Frames held back during signing are drained now, since no new
                               // bytes may arrive to trigger it.
                               process_received();
                           });
}

void velk_rpc_channel_authenticated::finish_client_nonce(server_answer& answer) {
    if (answer.failure) {
        general_auth_failure(answer.failure);
        return;
    }
    // The client key checked on the worker moves into the channel only here, on the completion
    // side.
    peer_key_ = std::move(answer.peer_key);
    own_nonce_ = answer.nonce;
    velk_rpc::velk_rpc_channel_auth reply;
    reply.set_auth_step(2);
    reply.set_server_nonce(own_nonce_);
    reply.set_server_hash(answer.signature);
    reply.set_server_public_key(answer.public_text);
    // state_ is set before sending so that a failing send, which sets state_failed, is not
    // overwritten afterwards.
    state_ = state_server_wait_client_hash;
    send_oob_auth_proto(reply);
}

void velk_rpc_channel_authenticated::handle_server_nonce(const velk_rpc::velk_rpc_channel_auth& message) {
    if (message.server_nonce().size() < nonce_length) {
        general_auth_failure("Bad Server Nonce");
        return;
    }
    if (!import_certified_peer_key(message.server_public_key())) {
        general_auth_failure("Bad Server Public Key");
        return;
    }
    // The server's hash must pass vss against the nonce this client sent in step 1; otherwise the
    // client asks the server to close before failing.
    if (!peer_key_->vss(own_nonce_.c_str(), message.server_hash().c_str())) {
        send_close();
        general_auth_failure("Invalid Login");
        return;
    }
    std::string signature;
    // The client answers with ss over the server's nonce, sent as client_hash in step 3.
    if (!own_key_ || !own_key_->ss(&signature, message.server_nonce().c_str())) {
        general_auth_failure("Internal Error");
        return;
    }
    velk_rpc::velk_rpc_channel_auth reply;
    reply.set_auth_step(3);
    reply.set_client_hash(signature);
    // Set before sending for the same reason as in finish_client_nonce.
    state_ = state_client_wait_verdict;
    send_oob_auth_proto(reply);
}

void velk_rpc_channel_authenticated::handle_client_hash(const velk_rpc::velk_rpc_channel_auth& message) {
    velk_rpc::velk_rpc_channel_auth reply;
    reply.set_auth_step(4);
    // The server checks the client's hash against its own step 2 nonce with the key taken from
    // step 1.
    if (!peer_key_ || !peer_key_->vss(own_nonce_.c_str(), message.client_hash().c_str())) {
        rpc_notify(NOTIFY_PERR, auth_module,
                   "Error in velk_rpc_channel_authenticated::try_finish_3way_handshake(), bad hash compare.");
        // Verdict 2 is queued before failing so the client learns it was rejected.
        reply.set_auth_verdict(2);
        send_oob_auth_proto(reply);
        general_auth_failure("Invalid Client Credentials");
        return;
    }
    // The server enters data mode right after queueing verdict 1; the client does so when it reads
    // the verdict.
    reply.set_auth_verdict(1);
    send_oob_auth_proto(reply);
    enter_data_mode();
}

void velk_rpc_channel_authenticated::handle_verdict(const velk_rpc::velk_rpc_channel_auth& message) {
    // Any verdict other than 1 counts as a rejection.
    if (message.auth_verdict() == 1) {
        enter_data_mode();
        return;
    }
    rpc_notify(NOTIFY_PERR, auth_module,
               "velk_rpc_channel_authenticated::client_handle_auth_failure(), server rejected us.");
    general_auth_failure("Client Credentials Rejected");
}
