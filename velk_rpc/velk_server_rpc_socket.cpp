/*
 * Joins a stream socket to one RPC stack. read_connected pulls bytes into the authenticated
 * channel. process hands decoded blocks up to the channel interface and frames the interface's
 * outgoing queue back into the channel. The write side drains the channel's encrypted bytes either
 * by buffer or by peek and consume. tick enforces the client connect deadline and drives
 * transaction time-outs and keepalive. Connection outcomes come from the channel through
 * on_channel_status, which reports once per attempt. Both close paths shut the interface down and
 * fire the closed callback once.
 */
#include "velk_rpc/velk_server_rpc_socket.h"

#include <chrono>

#include "net/velk_socket_buffer.h"
#include "velk_rpc/rpc_notify.h"

namespace {
constexpr int socket_module = MODULE_SERVER_RPC_SOCKET;

// Monotonic nanoseconds, used only to time a read-and-process pass for the read budget.
uint64_t steady_ns() {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}
}  // namespace

// Both thunks get this socket as their context, so the channel and the interface call back into
// it; they are owned members and cannot outlive it.
velk_server_rpc_socket::velk_server_rpc_socket(int port, const vrk* own_key, int role,
                                               status_callback callback, const vrk* root_key,
                                               int protocol_mode)
    : velk_server_socket_writeable(port, true),
      interface_(std::make_unique<velk_rpc_channel_interface>()),
      channel_(std::make_unique<velk_rpc_channel_authenticated>(own_key, role, protocol_mode, root_key)),
      status_callback_(std::move(callback)),
      created_seconds_(velk_socket_now_seconds()) {
    channel_->set_status_callback(&channel_status_thunk, this);
    interface_->set_keepalive_result_callback(&keepalive_thunk, this);
}

velk_server_rpc_socket::~velk_server_rpc_socket() = default;

void velk_server_rpc_socket::channel_status_thunk(void* context, const char* fail_text) {
    static_cast<velk_server_rpc_socket*>(context)->on_channel_status(fail_text);
}

void velk_server_rpc_socket::keepalive_thunk(void* context, bool failed, int observed, int observed_average,
                                             int peer, int peer_average) {
    static_cast<velk_server_rpc_socket*>(context)->keepalive_result(failed, observed, observed_average, peer,
                                                                    peer_average);
}

const char* velk_server_rpc_socket::get_peer_name() {
    return channel_->peer_name();
}

void velk_server_rpc_socket::read_connected() {
    // One read fills at most the read buffer, and a pass every 20 ms would then cap a connection at
    // about 12 MB/s; so keep reading while bytes wait, up to a budget that keeps the following process
    // pass within its time (the window runs the next pass at once while bytes are left).
    if (!read_buffer_)
        read_buffer_.reset(new char[read_buffer_size]);
    pass_started_ns_ = steady_ns();
    pass_bytes_ = 0;
    // The budget adapts from the bytes and time of earlier passes (pass_done in process).
    int budget = read_budget_.bytes();
    while (budget > 0) {
        const int space = channel_->rx_space();
        // A negative rx_space means no limit. Example: space 100000 with budget 1048576 reads
        // 100000; space -1 reads one 262144-byte buffer.
        int wanted = space < 0 || space > read_buffer_size ? read_buffer_size : space;
        if (wanted > budget)
            wanted = budget;
        if (wanted <= 0)
            return;
        // In data mode the bytes go straight into the framer's queue; negotiation lines are copied.
        uint32_t room = 0;
        // When the channel offers direct room, its size replaces wanted, and the bytes land in
        // place without the copy through read_buffer_.
        uint8_t* direct = channel_->rx_reserve(static_cast<uint32_t>(wanted), &room);
        if (direct)
            wanted = static_cast<int>(room);
        const int got = read_fd_raw(direct ? reinterpret_cast<char*>(direct) : read_buffer_.get(), wanted);
        if (got <= 0)
            return;
        pass_bytes_ += static_cast<uint64_t>(got);
        if (direct)
            channel_->rx_commit(static_cast<uint32_t>(got));
        else
            channel_->rx_store_bytes(read_buffer_.get(), static_cast<uint32_t>(got));
        // Reading fewer bytes than asked means the socket is empty for now. close_time means a
        // stored byte made the channel fail, so there is no point reading more.
        if (got < wanted || close_time)
            return;  // drained, or the channel gave up on what it got
        budget -= got;
    }
    read_stopped_early = true;
}

velk_socket_buffer* velk_server_rpc_socket::get_next_outgoing_buffer() {
    // With no pooled buffer free, nothing is sent this pass and the write side tries again later.
    velk_socket_buffer* buffer = velk_socket_buffer::get();
    if (!buffer)
        return nullptr;
    const uint32_t n = channel_->tx_get_bytes(buffer->data, velk_socket_buffer::max_payload);
    // An empty buffer goes back to the pool; null tells the caller there is nothing to write.
    if (n == 0) {
        velk_socket_buffer::release(buffer);
        return nullptr;
    }
    buffer->length = static_cast<uint16_t>(n);
    buffer->written = 0;
    return buffer;
}

const char* velk_server_rpc_socket::peek_outgoing(size_t* size) {
    uint32_t waiting = 0;
    // The returned pointer and size are to be followed by consume_outgoing with the count actually
    // written.
    const uint8_t* data = channel_->tx_peek(&waiting);
    *size = waiting;
    return reinterpret_cast<const char*>(data);
}

void velk_server_rpc_socket::consume_outgoing(size_t n) {
    channel_->tx_consume(static_cast<uint32_t>(n));
}

void velk_server_rpc_socket::process() {
    // Before authentication there are no blocks to hand up, and the interface's queue is held back
    // until the channel reaches data mode.
    if (!channel_->in_data_mode())
        return;
    const velk_frame_header* header = nullptr;
    const uint8_t* payload = nullptr;
    uint32_t size = 0;
    // Data mode is checked again before each block, so blocks stop going up as soon as the channel
    // leaves it.
    while (channel_->in_data_mode() && channel_->rx_get_block(&header, &payload, &size)) {
        interface_->rx_store_block(*header, payload, size);
    }
    // Replies that handlers queued during the loop are framed in this same pass.
    move_outgoing_to_channel();
    // The measured time spans the read and the processing of what was read, which is the cost the
    // budget controls.
    if (pass_bytes_ > 0) {
        read_budget_.pass_done(pass_bytes_, static_cast<int64_t>(steady_ns() - pass_started_ns_));
        pass_bytes_ = 0;
    }
}

bool velk_server_rpc_socket::connect_overdue() const {
    // Only a client that is not yet authenticated and has no recorded failure counts as overdue.
    // Example: created at second 100, it is overdue from second 130.
    return channel_->role() == velk_rpc_channel_base::role_client && !channel_->in_data_mode() &&
           !has_fail_text_ && velk_socket_now_seconds() >= created_seconds_ + connect_deadline_seconds;
}

void velk_server_rpc_socket::tick() {
    if (close_time)
        return;
    if (connect_overdue()) {
        // Without this a server that accepts TCP and then stalls would hold the player at
        // "Connecting" until three keepalives had failed, about 100 seconds.
        rpc_notify(NOTIFY_SOFTFAIL, socket_module,
                   "Warning in velk_server_rpc_socket::tick(), connect did not finish within %d seconds.",
                   connect_deadline_seconds);
        // start_connection_failed may already close the socket, either through the status callback
        // or, with none set, through transport_failed. If neither closed it (or the report was
        // swallowed because one was already made), it closes here.
        start_connection_failed("connect timed out");
        if (!close_time)
            transport_failed("connect timed out");
        return;
    }
    // Runs only while not closing and not overdue.
    interface_->tick_transactions();
    interface_->keepalive_step();
}

uint64_t velk_server_rpc_socket::unsent_bytes() {
    // Adds what the write side requeued but has not finished writing, counting only each buffer's
    // unwritten tail.
    uint64_t unsent = channel_->tx_pending_bytes();
    for (const velk_socket_buffer* buffer = requeued; buffer; buffer = buffer->next)
        unsent += buffer->length - buffer->written;
    return unsent;
}

// Text writes have no place on an RPC socket; they are only logged.
void velk_server_rpc_socket::write(const char* text) {
    rpc_notify(NOTIFY_SANITY, socket_module,
               "Error in velk_server_rpc_socket, write() should never be called.  String '%s'.",
               text ? text : "(null)");
}

// Each entry is framed by the channel, then returned to the pool for reuse.
void velk_server_rpc_socket::move_outgoing_to_channel() {
    while (interface_->has_outgoing()) {
        velk_rpc_tx_entry* entry = interface_->take_outgoing();
        channel_->tx_send_block(entry->header, entry->payload.data(),
                                static_cast<uint32_t>(entry->payload.size()));
        velk_rpc_channel_interface::release_outgoing(entry);
    }
}

void velk_server_rpc_socket::report_closed(const char* reason) {
    // Guards the closed callback so it runs once, whichever close comes first or however often
    // closes repeat.
    if (closed_reported_)
        return;
    closed_reported_ = true;
    if (closed_callback_)
        closed_callback_(this, reason);
}

void velk_server_rpc_socket::do_delayed_close(const char* reason) {
    // What was sent before the close still goes out: the write passes drain it, then close.
    if (channel_->in_data_mode())
        move_outgoing_to_channel();
    // Runs after the queue move, so a transaction's request still goes to the channel before
    // shutdown fails the pending ones.
    interface_->shutdown();
    velk_server_socket_writeable::do_delayed_close(reason);
    report_closed(reason);
}

// Unlike the delayed close, entries still in the interface are not moved to the channel here.
void velk_server_rpc_socket::do_transport_failed_close(const char* reason) {
    interface_->shutdown();
    velk_server_socket_writeable::do_transport_failed_close(reason);
    report_closed(reason);
}

void velk_server_rpc_socket::report_connection_accepted() {
    if (accepted_callback_)
        accepted_callback_(this);
}

void velk_server_rpc_socket::start_connection_failed(const char* reason) {
    on_channel_status(reason ? reason : "(unknown from start_connection_failed)");
}

// Null pointers are skipped. The result is true once either observed figure is nonzero.
bool velk_server_rpc_socket::get_latency(int32_t* observed, int32_t* observed_average, int32_t* peer,
                                         int32_t* peer_average) {
    if (observed)
        *observed = interface_->observed_latency_ms();
    if (observed_average)
        *observed_average = interface_->observed_average_ms();
    if (peer)
        *peer = interface_->peer_latency_ms();
    if (peer_average)
        *peer_average = interface_->peer_average_ms();
    return interface_->observed_latency_ms() != 0 || interface_->observed_average_ms() != 0;
}

const char* velk_server_rpc_socket::get_failure_reason() {
    // A text recorded by on_channel_status takes precedence over the channel's own reason.
    const char* reason = has_fail_text_ ? fail_text_.c_str() : channel_->failure_reason();
    if (reason) {
        if (!has_fail_text_) {
            fail_text_ = reason;
            has_fail_text_ = true;
        }
        // A failing channel may have queued its last word (a rejection verdict, a close request):
        // let one more write pass send it before the transport goes.
        if (!final_output_drained_) {
            final_output_drained_ = true;
            if (channel_->tx_has_pending())
                return nullptr;
        }
        if (!failure_logged_) {
            failure_logged_ = true;
            rpc_notify(NOTIFY_SOFTFAIL, socket_module,
                       "Warning in velk_server_rpc_socket, connect failed, reason '%s'.", fail_text_.c_str());
        }
        return fail_text_.c_str();
    }
    // A delayed close first drains what was queued before it (the write pass then closes once
    // the output is empty); only a closed channel with nothing left to send fails at once.
    if (interface_->disabled() && !channel_->tx_has_pending())
        return "channel closed";
    return nullptr;
}

// Only a failed ping acts; the latency figures are ignored by this default.
void velk_server_rpc_socket::keepalive_result(bool failed, int, int, int, int) {
    if (failed)
        transport_failed("rpc keepalive timeout");
}

void velk_server_rpc_socket::on_channel_status(const char* fail_text) {
    const char* peer = channel_->peer_name();
    // in_status_report_ stays set after a report until clear_status_report, so one report is made
    // per attempt and any later one is logged and dropped.
    if (in_status_report_) {
        rpc_notify(
            NOTIFY_SANITY, socket_module,
            "Error in velk_server_rpc_socket, reentry of status callback, fail string '%s', last fail string "
            "'%s', peer '%s'.",
            fail_text ? fail_text : "(null)", has_fail_text_ ? fail_text_.c_str() : "(null)",
            peer ? peer : "(null)");
        return;
    }
    in_status_report_ = true;
    // The first failure text is kept; later ones do not overwrite it.
    if (fail_text && !has_fail_text_) {
        fail_text_ = fail_text;
        has_fail_text_ = true;
    }
    if (status_callback_) {
        // With a callback set, closing is left to it.
        status_callback_(this, peer, fail_text);
        return;
    }
    if (has_fail_text_) {
        rpc_notify(
            NOTIFY_SOFTFAIL, socket_module,
            "Warning in velk_server_rpc_socket, connect failed, reason '%s', no handler specified so closing "
            "socket.",
            fail_text_.c_str());
        transport_failed(fail_text_.c_str());
    } else {
        rpc_notify(
            NOTIFY_SOFTFAIL, socket_module,
            "Warning in velk_server_rpc_socket, connect success, peer '%s', but no handler specified so "
            "closing socket.",
            peer ? peer : "(null)");
        close_delayed("no handler specified");
    }
}

int velk_server_rpc_socket::register_packet_handler(velk_rpc_channel_packet_handler_base* handler) {
    return interface_->register_packet_handler(handler);
}

int velk_server_rpc_socket::register_transaction_handler(velk_rpc_channel_transaction_handler_base* handler) {
    return interface_->register_transaction_handler(handler);
}

int velk_server_rpc_socket::send_packet(const char* name, const google::protobuf::MessageLite& message) {
    return interface_->tx_send_packet(name, message);
}

// Ownership passes to the interface even when this returns 0.
int velk_server_rpc_socket::send_transaction(velk_rpc_channel_transaction_private_base* transaction) {
    return interface_->tx_own_and_send_transaction_ci(transaction);
}
