/*
 * Implements the message layer of an RPC channel: outgoing packets, transaction requests,
 * responses and failure responses become header-plus-payload entries queued in FIFO order, and
 * each received frame is dispatched by frame type (1 packet, 2 request, 3 response, 4 failure) to
 * a registered packet handler, a transaction handler, or the pending transaction it answers.
 * Queued entries are handed out by take_outgoing and must come back through release_outgoing,
 * which recycles them in a process-wide pool. Pending transactions form a singly linked list,
 * newest first, which tick_transactions ages by 1000 ms per call and times out. keepalive_step
 * periodically sends ping transactions whose answers feed the latency figures reported to an
 * optional callback.
 */
#include "velk_rpc/velk_rpc_channel_interface.h"

#include <algorithm>
#include <typeindex>
#include <utility>
#include <vector>

#include "foundation/clock.h"
#include "foundation/random.h"
#include "foundation/test_resets.h"
#include "velk_rpc/rpc_channel_keepalive_service.h"
#include "velk_rpc/rpc_notify.h"

namespace {
constexpr int iface_module = MODULE_RPC_CHANNEL_INTERFACE;
// Shared by every interface in the process, so transaction ids do not repeat across channels until
// the 32-bit counter wraps; only the test reset puts it back to 0.
uint32_t last_transaction_id = 0;

// Never destroyed: records stay reachable for the life of the process, like the socket buffers.
std::vector<velk_rpc_tx_entry*>& entry_pool() {
    static auto* pool = new std::vector<velk_rpc_tx_entry*>();
    return *pool;
}
}  // namespace

// Keyed on the dynamic type of the object, found by a linear scan over every distinct type seen so
// far; the first call for a type stores its GetTypeName result.
const std::string& velk_rpc_type_name(const google::protobuf::MessageLite& message) {
    static std::vector<std::pair<std::type_index, std::string>> names;
    const std::type_index type(typeid(message));
    for (const auto& entry : names) {
        if (entry.first == type)
            return entry.second;
    }
    names.emplace_back(type, message.GetTypeName());
    return names.back().second;
}

bool velk_rpc_try_extract_proto(const char* where, const std::string& expected_type,
                                const velk_frame_header& header, const uint8_t* payload, uint32_t size,
                                google::protobuf::MessageLite* message) {
    // An empty expected type skips the name check and accepts any proto name in the header.
    if (!expected_type.empty() && !rpc_token_equal(header.proto_name().c_str(), expected_type.c_str())) {
        rpc_notify(NOTIFY_PERR, iface_module,
                   "Error in %s::try_extract_proto(), expected proto type '%s', got type '%s'.", where,
                   expected_type.c_str(), header.proto_name().c_str());
        return false;
    }
    // A null payload is parsed as zero bytes whatever size says, giving a message with every field
    // at its default.
    if (!message->ParseFromArray(payload, payload ? static_cast<int>(size) : 0)) {
        rpc_notify(NOTIFY_PERR, iface_module, "Error in %s::try_extract_proto(), parse failed for type '%s'.",
                   where, expected_type.c_str());
        return false;
    }
    return true;
}

void velk_rpc_send_served_response(velk_rpc_channel_interface* interface, uint32_t transaction_id,
                                   int error_code, const std::string& error_text,
                                   const google::protobuf::MessageLite& response) {
    // A nonzero code wins and the response message is not sent at all; empty text goes as null so
    // no failure message is set.
    if (error_code) {
        interface->send_transaction_failure_response(transaction_id, error_code,
                                                     error_text.empty() ? nullptr : error_text.c_str());
    } else {
        interface->send_transaction_response(transaction_id, response);
    }
}

// The keepalive service is registered before any user handler, so its service name is taken from
// the start and a user handler with the same name is refused as a duplicate.
velk_rpc_channel_interface::velk_rpc_channel_interface() {
    velk_rpc_route_protobuf_log();
    register_transaction_handler(new rpc_channel_keepalive_service(this));
}

velk_rpc_channel_interface::~velk_rpc_channel_interface() {
    // reset drops pending transactions without calling on_timeout and frees queued entries; the
    // handler lists are freed only here, since a successful registration hands ownership to the
    // interface.
    reset();
    while (packet_handlers_) {
        auto* next = packet_handlers_->next;
        delete packet_handlers_;
        packet_handlers_ = next;
    }
    while (transaction_handlers_) {
        auto* next = transaction_handlers_->next;
        delete transaction_handlers_;
        transaction_handlers_ = next;
    }
}

void velk_rpc_channel_interface::reset_transaction_ids_for_tests() {
    last_transaction_id = 0;
}

// Returns 1 when the interface takes ownership, 0 when the handler is null, nameless or duplicates
// an existing service name; on 0 the handler is not deleted here and stays with the caller.
int velk_rpc_channel_interface::register_packet_handler(velk_rpc_channel_packet_handler_base* handler) {
    if (!handler || !handler->has_name) {
        rpc_notify(NOTIFY_SANITY, iface_module,
                   "Error in velk_rpc_channel_interface::register_packet_handler(), null service name?");
        return 0;
    }
    for (auto* h = packet_handlers_; h; h = h->next) {
        if (rpc_token_equal(h->service_name.c_str(), handler->service_name.c_str())) {
            rpc_notify(
                NOTIFY_SANITY, iface_module,
                "Error in velk_rpc_channel_interface::register_packet_handler(), duplicate service name "
                "'%s'.",
                handler->service_name.c_str());
            return 0;
        }
    }
    // Prepended; since duplicate names are refused, the order of the list never changes which
    // handler a name finds.
    handler->next = packet_handlers_;
    packet_handlers_ = handler;
    return 1;
}

int velk_rpc_channel_interface::register_transaction_handler(
    velk_rpc_channel_transaction_handler_base* handler) {
    if (!handler || !handler->has_name) {
        rpc_notify(NOTIFY_SANITY, iface_module,
                   "Error in velk_rpc_channel_interface::register_transaction_handler(), null service name?");
        return 0;
    }
    for (auto* h = transaction_handlers_; h; h = h->next) {
        if (rpc_token_equal(h->service_name.c_str(), handler->service_name.c_str())) {
            rpc_notify(
                NOTIFY_SANITY, iface_module,
                "Error in velk_rpc_channel_interface::register_transaction_handler(), duplicate service "
                "name '%s'.",
                handler->service_name.c_str());
            return 0;
        }
    }
    handler->next = transaction_handlers_;
    transaction_handlers_ = handler;
    return 1;
}

// A pooled entry was already cleared by release_outgoing, so it comes back empty but keeps its
// payload capacity.
velk_rpc_tx_entry* velk_rpc_channel_interface::new_entry() {
    auto& pool = entry_pool();
    if (pool.empty())
        return new velk_rpc_tx_entry;
    velk_rpc_tx_entry* entry = pool.back();
    pool.pop_back();
    return entry;
}

void velk_rpc_channel_interface::release_outgoing(velk_rpc_tx_entry* entry) {
    if (!entry)
        return;
    entry->header.Clear();
    entry->payload.clear();
    entry->next = nullptr;
    // Keep the pool (and the memory it holds) bounded.
    auto& pool = entry_pool();
    // clear() keeps capacity, so a payload that once grew to 2 MiB still reports more than 1 MiB
    // here and the entry is deleted instead of pooled; the pool also stops at 256 entries.
    if (pool.size() >= 256 || entry->payload.capacity() > (1u << 20)) {
        delete entry;
        return;
    }
    pool.push_back(entry);
}

// Appends at the tail so frames go out in the order queued; tx_head_ and tx_tail_ are either both
// null or both set.
void velk_rpc_channel_interface::queue_entry(velk_rpc_tx_entry* entry) {
    entry->next = nullptr;
    if (tx_tail_) {
        tx_tail_->next = entry;
    } else {
        tx_head_ = entry;
    }
    tx_tail_ = entry;
}

// The caller owns the returned entry and should pass it to release_outgoing once its bytes are
// sent.
velk_rpc_tx_entry* velk_rpc_channel_interface::take_outgoing() {
    velk_rpc_tx_entry* entry = tx_head_;
    if (!entry)
        return nullptr;
    tx_head_ = entry->next;
    if (!tx_head_)
        tx_tail_ = nullptr;
    entry->next = nullptr;
    return entry;
}

// The size is checked before resize, so an oversized message never allocates its payload;
// serialization then writes straight into the string's buffer.
bool velk_rpc_channel_interface::serialize_into(const char* where, const char* name,
                                                const google::protobuf::MessageLite& message,
                                                std::string* out) {
    const size_t size = message.ByteSizeLong();
    if (size > max_payload_size) {
        rpc_notify(
            NOTIFY_SANITY, iface_module,
            "Error in velk_rpc_channel_interface::%s(), service '%s', proto frame size %d is too large.",
            where, name, static_cast<int>(size));
        return false;
    }
    out->resize(size);
    if (!message.SerializeToArray(out->data(), static_cast<int>(size))) {
        rpc_notify(NOTIFY_SANITY, iface_module,
                   "Error in velk_rpc_channel_interface::%s(), service '%s', proto serialize failed?", where,
                   name);
        return false;
    }
    return true;
}

// Returns 1 once the entry is queued, not once it is sent; a null service name is sent as an empty
// name.
int velk_rpc_channel_interface::tx_send_packet(const char* service_name,
                                               const google::protobuf::MessageLite& message) {
    const char* name = service_name ? service_name : "";
    if (disabled_) {
        rpc_notify(
            NOTIFY_SOFTFAIL, iface_module,
            "Warning in velk_rpc_channel_interface::tx_send_packet(), service '%s', interface is disabled.",
            name);
        return 0;
    }
    velk_rpc_tx_entry* entry = new_entry();
    if (!serialize_into("tx_send_packet", name, message, &entry->payload)) {
        release_outgoing(entry);
        return 0;
    }
    entry->header.set_proto_name(velk_rpc_type_name(message));
    entry->header.set_rpc_service_name(name);
    entry->header.set_frame_type(1);
    queue_entry(entry);
    return 1;
}

// Takes ownership of t on every path: it is deleted on failure, otherwise it stays in the pending
// list until a response, a timeout or a drop deletes it.
int velk_rpc_channel_interface::tx_own_and_send_transaction_ci(velk_rpc_channel_transaction_private_base* t) {
    if (!t)
        return 0;
    const char* name = t->service_name.c_str();
    velk_rpc_tx_entry* entry = new_entry();
    if (!serialize_into("tx_own_and_send_transaction_ci", name, t->request_message(), &entry->payload)) {
        release_outgoing(entry);
        delete t;
        return 0;
    }
    // The id is taken before the disabled check, so a transaction refused for a disabled interface
    // still uses one up; a serialization failure does not.
    t->transaction_id = ++last_transaction_id;
    if (disabled_) {
        rpc_notify(NOTIFY_SOFTFAIL, iface_module,
                   "Warning in velk_rpc_channel_interface::tx_own_and_send_transaction_ci(), service '%s', "
                   "interface "
                   "is disabled.",
                   name);
        release_outgoing(entry);
        delete t;
        return 0;
    }
    entry->header.set_proto_name(velk_rpc_type_name(t->request_message()));
    entry->header.set_rpc_service_name(t->service_name);
    entry->header.set_frame_type(2);
    entry->header.set_transaction_id(t->transaction_id);
    entry->header.set_timeout_ms(t->timeout_ms);
    queue_entry(entry);
    // Prepended, so the pending list runs newest first.
    t->next = pending_;
    pending_ = t;
    return 1;
}

// Sizes and serializes by hand rather than through serialize_into so the failure text can be sent
// to the peer; for example, an oversized response reaches the peer as a frame of type 4 with
// velk_rpc_error_too_large. The header carries no service name, since the peer matches responses
// by transaction id.
void velk_rpc_channel_interface::send_transaction_response(uint32_t transaction_id,
                                                           const google::protobuf::MessageLite& response) {
    if (disabled_)
        return;
    velk_rpc_tx_entry* entry = new_entry();
    const size_t size = response.ByteSizeLong();
    if (size > max_payload_size) {
        char text[200];
        snprintf(text, sizeof(text),
                 "Error in velk_rpc_channel_interface::send_transaction_response(), proto frame size %d is "
                 "too large.",
                 static_cast<int>(size));
        library_code_notify(text, NOTIFY_SANITY, iface_module);
        release_outgoing(entry);
        send_transaction_failure_response(transaction_id, velk_rpc_error_too_large, text);
        return;
    }
    entry->payload.resize(size);
    if (!response.SerializeToArray(entry->payload.data(), static_cast<int>(size))) {
        const char* text =
            "Error in velk_rpc_channel_interface::send_transaction_response(), proto serialize failed?";
        library_code_notify(text, NOTIFY_SANITY, iface_module);
        release_outgoing(entry);
        send_transaction_failure_response(transaction_id, velk_rpc_error_serialize, text);
        return;
    }
    entry->header.set_proto_name(velk_rpc_type_name(response));
    entry->header.set_frame_type(3);
    entry->header.set_transaction_id(transaction_id);
    queue_entry(entry);
}

void velk_rpc_channel_interface::send_transaction_failure_response(uint32_t transaction_id, int code,
                                                                   const char* text) {
    if (disabled_)
        return;
    // A failure frame is never sent with code 0; the default text is used only when the caller
    // gave none.
    if (code == 0) {
        rpc_notify(
            NOTIFY_SANITY, iface_module,
            "Error in velk_rpc_channel_interface::send_transaction_failure_response(), no failure code set.");
        code = velk_rpc_error_serialize;
        if (!text)
            text = "(caller did not specify an error code)";
    }
    velk_rpc_tx_entry* entry = new_entry();
    entry->header.set_frame_type(4);
    entry->header.set_transaction_id(transaction_id);
    entry->header.set_failure_code(code);
    if (text)
        entry->header.set_failure_message(text);
    queue_entry(entry);
}

// Returns 0 only for an unknown frame type; a frame a handler rejects, for example one whose proto
// type does not match, still counts as taken.
int velk_rpc_channel_interface::rx_store_block(const velk_frame_header& header, const uint8_t* payload,
                                               uint32_t size) {
    switch (header.frame_type()) {
        case 1:
            handle_received_packet(header, payload, size);
            return 1;
        case 2:
            handle_received_transaction(header, payload, size);
            return 1;
        case 3:
        case 4:
            handle_transaction_response(header, payload, size);
            return 1;
        default:
            rpc_notify(NOTIFY_PERR, iface_module,
                       "Error in velk_rpc_channel_interface::rx_store_block(), got bogus message type?");
            return 0;
    }
}

// The first handler with a matching name gets the frame; an unknown name is only logged, since a
// packet has no transaction to answer.
void velk_rpc_channel_interface::handle_received_packet(const velk_frame_header& header,
                                                        const uint8_t* payload, uint32_t size) {
    const char* name = header.rpc_service_name().c_str();
    for (auto* h = packet_handlers_; h; h = h->next) {
        if (rpc_token_equal(h->service_name.c_str(), name)) {
            h->handle_packet(this, header, payload, size);
            return;
        }
    }
    rpc_notify(
        NOTIFY_PWARN, iface_module,
        "Warning in velk_rpc_channel_interface::handle_received_packet(), unknown packet service name '%s'.",
        name);
}

// An unknown service name is answered with a failure response so the sender's pending transaction
// resolves at once instead of waiting out its timeout.
void velk_rpc_channel_interface::handle_received_transaction(const velk_frame_header& header,
                                                             const uint8_t* payload, uint32_t size) {
    const char* name = header.rpc_service_name().c_str();
    for (auto* h = transaction_handlers_; h; h = h->next) {
        if (rpc_token_equal(h->service_name.c_str(), name)) {
            h->handle_request(this, header, payload, size);
            return;
        }
    }
    rpc_notify(
        NOTIFY_PWARN, iface_module,
        "Warning in velk_rpc_channel_interface::handle_received_transaction(), unknown transaction service "
        "name '%s'.",
        name);
    send_transaction_failure_response(header.transaction_id(), velk_rpc_error_unknown_service,
                                      "Unknown transaction service name");
}

// Both response frames and failure frames end here; the pointer-to-pointer walk unlinks a match at
// the head or further down in the same way. An id not found, already timed out or dropped, is
// logged and ignored.
void velk_rpc_channel_interface::handle_transaction_response(const velk_frame_header& header,
                                                             const uint8_t* payload, uint32_t size) {
    velk_rpc_channel_transaction_private_base** link = &pending_;
    while (*link && (*link)->transaction_id != header.transaction_id()) link = &(*link)->next;
    velk_rpc_channel_transaction_private_base* t = *link;
    if (!t) {
        rpc_notify(NOTIFY_PWARN, iface_module,
                   "Error in velk_rpc_channel_interface::handle_transaction_response(), pending transaction "
                   "id %d not "
                   "found, possibly timed out.",
                   static_cast<int>(header.transaction_id()));
        return;
    }
    *link = t->next;
    // Unlinked before on_response runs, so the list stays consistent while the callback works.
    t->next = nullptr;
    t->on_response(header, payload, size);
    delete t;
}

// Disabling first makes the interface refuse anything the on_timeout callbacks try to send;
// entries already queued stay queued.
void velk_rpc_channel_interface::shutdown() {
    disabled_ = true;
    while (pending_) {
        velk_rpc_channel_transaction_private_base* t = pending_;
        pending_ = t->next;
        t->next = nullptr;
        t->on_timeout(this);
        delete t;
    }
}

// Unlike shutdown, no callback runs: pending transactions are simply deleted.
void velk_rpc_channel_interface::drop_pending() {
    while (pending_) {
        velk_rpc_channel_transaction_private_base* t = pending_;
        pending_ = t->next;
        delete t;
    }
}

// disabled_ is left as it is.
void velk_rpc_channel_interface::reset() {
    drop_pending();
    while (tx_head_) release_outgoing(take_outgoing());
}

int velk_rpc_channel_interface::pending_count() const {
    int n = 0;
    for (auto* t = pending_; t; t = t->next) n++;
    return n;
}

// Each call counts as one second: a transaction with 3000 ms remaining goes to 2000, then 1000,
// and expires on the third call; a negative timeout_ms never expires.
void velk_rpc_channel_interface::tick_transactions() {
    velk_rpc_channel_transaction_private_base* expired = nullptr;
    velk_rpc_channel_transaction_private_base** link = &pending_;
    while (*link) {
        velk_rpc_channel_transaction_private_base* t = *link;
        if (t->timeout_ms >= 0 && t->remaining_ms <= 1000) {
            *link = t->next;
            t->next = expired;
            expired = t;
            continue;
        }
        if (t->timeout_ms >= 0)
            t->remaining_ms -= 1000;
        link = &t->next;
    }
    // The walk met them newest first, so the collected list holds them oldest first.
    velk_rpc_channel_transaction_private_base* ordered = expired;
    // Callbacks run only after the walk, so one that sends a new transaction adds to pending_
    // without disturbing the walk.
    while (ordered) {
        auto* next = ordered->next;
        ordered->next = nullptr;
        ordered->on_timeout(this);
        delete ordered;
        ordered = next;
    }
}

void velk_rpc_channel_interface::set_keepalive_result_callback(keepalive_result_callback callback,
                                                               void* context) {
    keepalive_callback_ = callback;
    keepalive_context_ = context;
}

// With r from 1 to 21 the countdown is 2*(1335+15)/100 = 27 up to 2*(1335+315)/100 = 33 calls, so
// pings go out every 27 to 33 calls at a slightly random spacing; the floor of 1 keeps the
// countdown positive.
void velk_rpc_channel_interface::keepalive_step() {
    if (--keepalive_countdown_ >= 1)
        return;
    const int r = velk_random().rnd(21);  // 1..21
    keepalive_countdown_ = (2 * (1335 + 15 * r)) / 100;
    if (keepalive_countdown_ < 1)
        keepalive_countdown_ = 1;
    // A single send time is kept, so each answer is measured against the most recent ping sent.
    ping_sent_ms_ = get_time_ms();
    // The ping carries our own latest round-trip figure to the peer and times out after 15 ticks
    // of tick_transactions; if the interface is disabled the send deletes it.
    auto* ping = new ping_transaction(rpc_channel_keepalive_service::service, &update_my_latency, this);
    ping->request.set_latency_ms(observed_latency_ms_);
    ping->timeout_ms = ping->remaining_ms = 15000;
    tx_own_and_send_transaction_ci(ping);
}

namespace {
// The peer's figure is whatever it chooses to send; our own pings above this count as bogus too.
constexpr int64_t most_latency_ms = 1000000;

// The first sample, when both figures are still 0, seeds the average so it does not climb from
// zero; after that the average moves a quarter of the way toward each value. For example, an
// average of 100 and a value of 200 give (200+300)/4 = 125.
void update_figure(int64_t value, int* latest, int* average) {
    if (*latest == 0 && *average == 0)
        *average = static_cast<int>(value);
    *latest = static_cast<int>(value);
    *average = static_cast<int>((value + 3 * static_cast<int64_t>(*average)) / 4);
}
}  // namespace

// On a failed ping the figures are left unchanged, but the callback still runs with the failure
// flag set.
void velk_rpc_channel_interface::update_my_latency(ping_transaction* t, velk_rpc_channel_interface* self) {
    if (t->error_code) {
        rpc_notify(NOTIFY_INFO, iface_module, "rpc interface keepalive failed, code %d '%s'.", t->error_code,
                   t->error_text.c_str());
    } else {
        // The peer's figure is forced into 0..1000000 before use.
        const int64_t peer_ms = std::clamp<int64_t>(t->response.latency_ms(), 0, most_latency_ms);
        update_figure(peer_ms, &self->peer_latency_ms_, &self->peer_average_ms_);
        // Computed as signed 64-bit, so a clock reading below the send time gives a negative
        // value, which the check below logs instead of using.
        const int64_t ping_ms =
            static_cast<int64_t>(get_time_ms()) - static_cast<int64_t>(self->ping_sent_ms_);
        if (ping_ms <= 0 || ping_ms > most_latency_ms) {
            rpc_notify(
                NOTIFY_PWARN, iface_module,
                "velk_rpc_channel_interface::update_my_latency() - bogus rpc keepalive latency of %d ms",
                static_cast<int>(ping_ms));
        } else {
            update_figure(ping_ms, &self->observed_latency_ms_, &self->observed_average_ms_);
        }
    }
    if (self->keepalive_callback_) {
        self->keepalive_callback_(self->keepalive_context_, t->error_code != 0, self->observed_latency_ms_,
                                  self->observed_average_ms_, self->peer_latency_ms_, self->peer_average_ms_);
    }
}

// Tests put this state back through reset_process_state_for_tests().
namespace {
// The bool exists only so the registration runs during static initialization.
[[maybe_unused]] const bool velk_rpc_channel_interface_reset_registered =
    register_reset_for_tests(reset_layer::rpc, "velk_rpc_channel_interface",
                             &velk_rpc_channel_interface::reset_transaction_ids_for_tests);
}  // namespace
