/*
 * Negotiates the RPC protocol with one text line each way before handing the stream to
 * velk_proto_framer. The client sends a REQUEST line listing the protocol names its mode allows;
 * the server answers ACK with one name or NACK with a reason, and negotiated_ records 1 for the
 * authenticated protocol and 3 for the no-auth one. rx_store_bytes gathers the peer's line up to
 * line_capacity and parses it by role, while tx_get_bytes emits the pending line and moves the
 * state on. Once negotiated, both pass straight through to the framer.
 */
#include "velk_rpc/velk_rpc_channel_base.h"

#include <cstring>

#include "velk_rpc/rpc_notify.h"

namespace {
// The two protocol names; every request, ACK and match below uses these exact tokens.
constexpr const char* proto_auth = "velk_proto_rpc_1.0";
constexpr const char* proto_noauth = "velk_proto_rpc_1.0_noauth";
constexpr int channel_module = MODULE_RPC_PROTO_FRAMER;

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

// Steps past the current token and the blanks after it.
const char* next_token(const char* text) {
    // Token length comes from rpc_token_length; only spaces and tabs count as blanks.
    text += rpc_token_length(text);
    while (is_blank(*text)) text++;
    return text;
}
bool at_end(const char* text) {
    // A token list ends at NUL or at a newline.
    return *text == 0 || *text == '\n';
}
}  // namespace

velk_rpc_channel_base::velk_rpc_channel_base(int role, int protocol_mode)
    : role_(role), protocol_mode_(protocol_mode) {
    reset();
}

void velk_rpc_channel_base::reset() {
    framer_.reset();
    negotiated_ = 0;
    failure_.clear();
    line_.clear();
    line_overflowed_ = false;
    reply_line_.clear();
    // Each role starts on its side of the exchange: the client has a line to send, the server
    // waits for one.
    state_ = role_ == role_server ? state_server_wait_request : state_client_start;
    // The request line lists the protocols the mode allows; mode_either lists both.
    switch (protocol_mode_) {
        case mode_either:
            request_line_ = "REQUEST velk_proto_rpc_1.0 velk_proto_rpc_1.0_noauth\n";
            break;
        case mode_noauth:
            request_line_ = "REQUEST velk_proto_rpc_1.0_noauth\n";
            break;
        default:
            request_line_ = "REQUEST velk_proto_rpc_1.0\n";
            break;
    }
}

// Joins the given reason with the framer's failure text when both exist, then cuts the result to
// line_capacity characters.
void velk_rpc_channel_base::set_failure(const char* reason) {
    const char* framer_reason = framer_.has_failed() ? framer_.failure_reason() : nullptr;
    if (reason && framer_reason) {
        failure_ = std::string(reason) + " - " + framer_reason;
    } else if (reason) {
        failure_ = reason;
    } else if (framer_reason) {
        failure_ = framer_reason;
    } else {
        rpc_notify(NOTIFY_SANITY, channel_module, "velk_rpc_channel_base double null failure string?");
        failure_ = "internal failure - double null(?)";
    }
    if (failure_.size() > static_cast<size_t>(line_capacity))
        failure_.resize(line_capacity);
    state_ = state_failed;
}

// A server rejection is not a failure yet: state_nack_pending keeps the channel alive until
// tx_get_bytes has sent the NACK line.
void velk_rpc_channel_base::queue_nack(const char* reason) {
    reply_line_ = std::string("NACK ") + reason + "\n";
    state_ = state_nack_pending;
}

uint32_t velk_rpc_channel_base::rx_store_bytes(const void* data, uint32_t size) {
    switch (state_) {
        // A client in state_client_start has not sent its request, so any byte from the server is
        // premature.
        case state_client_start:
            set_failure("bad server protocol - got early bytes");
            return 0;
        case state_nack_pending:
        case state_failed:
        case state_closed:
            return 0;
        case state_negotiated:
            return framer_.rx_store_framed_bytes(data, size);
        case state_server_wait_request:
        case state_client_wait_reply:
            break;
        default:
            rpc_notify(NOTIFY_SANITY, channel_module,
                       "velk_rpc_channel_base::rx_store_bytes() should never be reached.");
            set_failure("velk_rpc_channel_base::rx_store_bytes() should never be reached.");
            return 0;
    }
    const char* bytes = static_cast<const char*>(data);
    // Only bytes up to the first newline belong to the negotiation line; anything after it is
    // already framed data.
    const void* end_of_line = memchr(bytes, '\n', size);
    const uint32_t line_part =
        end_of_line ? static_cast<uint32_t>(static_cast<const char*>(end_of_line) - bytes) : size;
    // The line is clipped to the room left, and reaching the room counts as overflow: with 5 bytes
    // of room a 5-byte line part fails even if the newline comes next.
    const uint32_t room = static_cast<uint32_t>(line_capacity) - static_cast<uint32_t>(line_.size());
    line_.append(bytes, line_part < room ? line_part : room);
    if (line_part >= room) {
        // A line that does not fit is not a negotiation line, whatever follows.
        if (role_ == role_client) {
            set_failure("bad server protocol - got lots of trash");
        } else {
            failure_ = "bad client protocol - got lots of trash";
            queue_nack("bad request");
        }
        // All bytes are reported as taken; the channel has already failed or is waiting to send
        // its NACK.
        return size;
    }
    // A partial line stays in line_ and the next call continues it.
    if (!end_of_line)
        return size;
    if (role_ == role_client) {
        parse_reply_line();
    } else {
        parse_request_line();
    }
    // Bytes after the newline, e.g. size 30 with the newline at 20 leaves 30 - 20 - 1 = 9; they
    // reach the framer only once the line was accepted, so frames sent right behind the line are
    // kept.
    const uint32_t rest = size - line_part - 1;
    if (rest && (state_ == state_negotiated || state_ == state_server_ack_pending)) {
        framer_.rx_store_framed_bytes(bytes + line_part + 1, rest);
    }
    return size;
}

void velk_rpc_channel_base::parse_reply_line() {
    const char* line = line_.c_str();
    while (is_blank(*line)) line++;
    if (rpc_token_equal(line, "NACK")) {
        std::string reason = "server had no matching protocols";
        const char* rest = next_token(line);
        // Any text after NACK is appended to the failure reason.
        if (!at_end(rest))
            reason += std::string(": ") + rest;
        set_failure(reason.c_str());
        return;
    }
    if (rpc_token_equal(line, "ACK")) {
        reply_line_ = line_;
        const char* name = next_token(line);
        if (at_end(name)) {
            set_failure("bad server ack - no args found");
        } else if (rpc_token_equal(name, proto_auth) && protocol_mode_ != mode_noauth) {
            negotiated_ = 1;
            state_ = state_negotiated;
        } else if (rpc_token_equal(name, proto_noauth) && protocol_mode_ != mode_auth) {
            // A client that insisted on authentication never lets the server waive it.
            negotiated_ = 3;
            state_ = state_negotiated;
        } else {
            set_failure("bad server protocol - all request types invalid or unknown");
        }
        return;
    }
    if (rpc_token_equal(line, "REQUEST")) {
        set_failure("server sent us REQUEST instead of ack, perhaps not in server mode?");
    } else {
        set_failure("server sent us trash instead of ack");
    }
}

void velk_rpc_channel_base::parse_request_line() {
    const char* line = line_.c_str();
    while (is_blank(*line)) line++;
    // Server side: tokens after REQUEST may come in any order, and unknown ones are skipped.
    if (!rpc_token_equal(line, "REQUEST")) {
        failure_ = "bad client protocol - no request found";
        queue_nack("bad request");
        return;
    }
    const char* arg = next_token(line);
    if (at_end(arg)) {
        failure_ = "bad client protocol - no request args found";
        queue_nack("bad request args");
        return;
    }
    bool offers_auth = false;
    bool offers_noauth = false;
    for (; !at_end(arg); arg = next_token(arg)) {
        if (rpc_token_equal(arg, proto_auth))
            offers_auth = true;
        if (rpc_token_equal(arg, proto_noauth))
            offers_noauth = true;
    }
    const char* chosen = nullptr;
    // When both are offered and allowed, the authenticated protocol wins.
    if (offers_auth && protocol_mode_ != mode_noauth) {
        chosen = proto_auth;
        negotiated_ = 1;
    } else if (offers_noauth && protocol_mode_ != mode_auth) {
        chosen = proto_noauth;
        negotiated_ = 3;
    }
    if (!chosen) {
        failure_ = "bad client protocol - all request types invalid or unknown";
        queue_nack("no valid protocols");
        return;
    }
    reply_line_ = std::string("ACK ") + chosen + "\n";
    state_ = state_server_ack_pending;
}

// The whole line goes out in one call or not at all: a buffer shorter than the line fails the
// channel instead of sending part of it. Only state_client_start sends request_line_; every other
// caller sends reply_line_.
uint32_t velk_rpc_channel_base::copy_line(void* buffer, uint32_t size, const char* what, int next_state) {
    const std::string& text = state_ == state_client_start ? request_line_ : reply_line_;
    if (text.size() > size) {
        rpc_notify(NOTIFY_SANITY, channel_module,
                   "velk_rpc_channel_base tx buffer needs at least %d bytes for %s, only got %d.",
                   static_cast<int>(text.size()), what, static_cast<int>(size));
        set_failure("tx buffer too small for negotiation");
        return 0;
    }
    memcpy(buffer, text.data(), text.size());
    state_ = next_state;
    return static_cast<uint32_t>(text.size());
}

uint32_t velk_rpc_channel_base::tx_get_bytes(void* buffer, uint32_t size) {
    switch (state_) {
        case state_client_start:
            return copy_line(buffer, size, "initial negotiation string", state_client_wait_reply);
        case state_server_ack_pending: {
            const uint32_t n = copy_line(buffer, size, "ack send", state_negotiated);
            if (state_ != state_negotiated)
                return n;
            // Framed output already queued, such as auth frames, follows the ACK in the same
            // buffer.
            return n + framer_.line_framer().tx_get_bytes(static_cast<char*>(buffer) + n, size - n);
        }
        case state_nack_pending: {
            // The protocol reason is kept across the send, so a too-small buffer does not replace
            // it with the buffer message.
            const std::string reason = failure_;
            const uint32_t n = copy_line(buffer, size, "nack send", state_failed);
            if (!reason.empty())
                failure_ = reason;
            return n;
        }
        case state_negotiated:
            return framer_.line_framer().tx_get_bytes(buffer, size);
        default:
            return 0;
    }
}

const char* velk_rpc_channel_base::failure_reason() {
    // While the NACK is unsent no failure is reported, so the caller keeps calling tx_get_bytes
    // until it goes out.
    if (state_ == state_nack_pending)
        return nullptr;
    if (!failure_.empty())
        return failure_.c_str();
    if (framer_.has_failed())
        return framer_.failure_reason();
    return nullptr;
}

uint8_t* velk_rpc_channel_base::rx_reserve(uint32_t size, uint32_t* room) {
    *room = 0;
    // Reservations are offered only once negotiated; earlier bytes must go through rx_store_bytes
    // to find the line end.
    if (state_ != state_negotiated)
        return nullptr;
    return framer_.rx_reserve(size, room);
}

int velk_rpc_channel_base::rx_space() const {
    // A failed or closed channel takes no more bytes.
    if (state_ == state_failed || state_ == state_closed)
        return 0;
    return framer_.line_framer().rx_space();
}
