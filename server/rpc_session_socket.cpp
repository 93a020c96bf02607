/*
 * Runs one client connection: the constructor hooks the handshake's status callback, and only when
 * that reports success does on_status create a game_session and register handlers that forward
 * each decoded client packet to it. Output flows the other way, from the session through the
 * session_output overrides into send(), which refuses a message whose type does not match the
 * packet's row. tick drops connections that miss the log-in deadline or let more than 16 MiB of
 * output pile up, and close_after_send leaves a reason that process turns into a delayed close
 * once the pass's packets are queued. Every close path funnels through connection_ended, which
 * acts once and notifies the session. Two file-level statics are shared by all connections: the
 * live count and the pause flag.
 */
#include "server/rpc_session_socket.h"

#include "platform/socket.h"

#include "client_rpc/proto/qvclient_body_messages.pb.h"
#include "client_rpc/proto/qvclient_mining_messages.pb.h"
#include "client_rpc/proto/qvclient_rpc_messages.pb.h"
#include "client_rpc/proto/vci_rpc_base.pb.h"
#include "client_rpc/proto/vci_rpc_socket_generic.pb.h"
#include "server/game_hub.h"
#include "server/game_session.h"
#include "server/server_log.h"
#include "velk_rpc/velk_rpc_channel_handlers.h"


namespace {

// Incremented in the constructor and decremented in the destructor, so it counts socket objects
// that exist, authenticated or not.
int live_connections = 0;
// Set once per loop pass by qvserver through set_reading_paused; read by every socket's
// read_connected.
bool reading_paused = false;

template <typename M, typename F>
void add_handler(velk_server_rpc_socket* socket, client_packet packet, F function) {
    const client_packet_row& row = packet_row_of(packet);
    if (!carries_message_type(row, M::default_instance())) {
        server_log_error("Error in add_handler() - packet '%s' carries %s, not %s.", row.name,
                         row.message_type().c_str(), M::default_instance().GetTypeName().c_str());
        return;
    }
    auto* handler = new velk_rpc_packet_callback_handler<M>(
        row.name,
        [function](velk_rpc_channel_interface*, const velk_frame_header&, M& message) { function(message); });
    if (!socket->register_packet_handler(handler))
        delete handler;
}

}  // namespace

// Server role with the root key, so the client's key is checked against it; the handshake's key
// work runs on the hub's worker pool.
rpc_session_socket::rpc_session_socket(game_hub& hub, const vrk* own_key, const vrk* root_key)
    : velk_server_rpc_socket(0, own_key, velk_rpc_channel_base::role_server, nullptr, root_key),
      hub_(hub),
      created_seconds_(velk_socket_now_seconds()) {
    ++live_connections;
    channel().set_key_work_pool(hub.workers());
    // Captures this; the callback is held by this socket, so it cannot outlive it.
    set_status_callback([this](velk_server_rpc_socket*, const char* peer, const char* fail_text) {
        on_status(peer, fail_text);
    });
}

// connection_ended runs first so the session hears of the disconnect while it still exists; if a
// close path already ran, ended_ makes it a no-op.
rpc_session_socket::~rpc_session_socket() {
    connection_ended("socket destroyed");
    session_.reset();
    --live_connections;
}

int rpc_session_socket::open_connections() {
    return live_connections;
}

void rpc_session_socket::set_reading_paused(bool paused) {
    reading_paused = paused;
}

// While paused the base read is skipped entirely, so the client's data stays unread in the socket
// and its pings go unanswered.
void rpc_session_socket::read_connected() {
    if (!reading_paused)
        velk_server_rpc_socket::read_connected();
}

std::string rpc_session_socket::describe() const {
    // The port field is in network byte order, hence the conversion; an empty peer_ip shows as
    // "?", e.g. "?:51234".
    return std::string(peer_ip[0] ? peer_ip : "?") + ":" + std::to_string(platform_ntohs(peer_addr.port_be));
}

void rpc_session_socket::report_connection_accepted() {
    server_log_event("connection from %s (%d open)", describe().c_str(), live_connections);
}

void rpc_session_socket::on_status(const char* peer, const char* fail_text) {
    // A non-null fail_text means the handshake failed; peer may be null even on success.
    if (fail_text) {
        server_log_event("authentication failed for %s: %s", describe().c_str(), fail_text);
        transport_failed(fail_text);
        return;
    }
    server_log_event("authenticated %s as '%s'", describe().c_str(), peer ? peer : "(unnamed)");
    // Created only after authentication, so game handlers exist only for authenticated clients.
    session_ = std::make_unique<game_session>(hub_, *this, describe());
    register_game_handlers();
}

void rpc_session_socket::register_game_handlers() {
    // The handlers capture this raw pointer; session_ is reset only in the destructor, which also
    // ends the socket that owns them.
    game_session* s = session_.get();
    add_handler<velk_client_rpc::version_info>(this, client_packet::versioninfo, [s](velk_client_rpc::version_info& m) {
        s->on_version_info(m.client_version(), m.client_uuid(), m.client_protocol());
    });
    add_handler<velk_client_rpc::text_block>(
        this, client_packet::text_block, [s](velk_client_rpc::text_block& m) { s->on_text_block(m.text()); });
    // The same text_block type serves both free text and commands; commands also carry extra_info.
    add_handler<velk_client_rpc::text_block>(
        this, client_packet::command, [s](velk_client_rpc::text_block& m) { s->on_command(m.text(), m.extra_info()); });
    add_handler<qvclient_rpc::interstellar_scanner_data>(
        this, client_packet::int_scan_req, [s](qvclient_rpc::interstellar_scanner_data& m) { s->on_int_scan_req(m); });
    add_handler<qvclient_rpc::body_data_request>(
        this, client_packet::surface_req, [s](qvclient_rpc::body_data_request& m) { s->on_surface_req(m); });
    add_handler<qvclient_rpc::mining_surface_request>(
        this, client_packet::msurf_req, [s](qvclient_rpc::mining_surface_request& m) { s->on_msurf_req(m); });
    add_handler<qvclient_rpc::ship_data>(this, client_packet::set_interstellar_course, [s](qvclient_rpc::ship_data& m) {
        s->on_set_interstellar_course(m);
    });
    add_handler<qvclient_rpc::ship_data>(this, client_packet::set_insystem_course,
                                         [s](qvclient_rpc::ship_data& m) { s->on_set_insystem_course(m); });
    add_handler<qvclient_rpc::control_context_data>(
        this, client_packet::control_change, [s](qvclient_rpc::control_context_data& m) { s->on_control_change(m); });
}

void rpc_session_socket::tick() {
    // The base tick runs first; once a close is under way the checks below are skipped so they do
    // not close twice.
    velk_server_rpc_socket::tick();
    if (close_time || closing_)
        return;
    // Strictly greater: a socket created at 100 s is still allowed at 130 s and dropped at 131 s
    // if not yet authenticated.
    if (!is_authenticated() && velk_socket_now_seconds() > created_seconds_ + login_deadline_seconds) {
        server_log_event("%s did not authenticate in time", describe().c_str());
        transport_failed("authentication deadline");
        return;
    }
    const uint64_t unread = unsent_bytes();
    // Output queued for the client but not yet sent; above most_unread_bytes the client is treated
    // as too slow and dropped.
    if (unread > most_unread_bytes) {
        server_log_event("%s reads too slowly (%llu bytes waiting); dropped", describe().c_str(),
                         static_cast<unsigned long long>(unread));
        transport_failed("output backlog");
    }
}

void rpc_session_socket::connection_ended(const char* reason) {
    // The first reason wins and is the only one logged; later closes and the destructor return
    // here.
    if (ended_)
        return;
    ended_ = true;
    if (session_)
        session_->on_disconnect();
    server_log_event("closed %s (%s)", describe().c_str(), reason ? reason : "no reason");
}

void rpc_session_socket::do_delayed_close(const char* reason) {
    // The session is notified before the base class starts closing the transport.
    connection_ended(reason);
    velk_server_rpc_socket::do_delayed_close(reason);
}

void rpc_session_socket::do_transport_failed_close(const char* reason) {
    connection_ended(reason);
    velk_server_rpc_socket::do_transport_failed_close(reason);
}

void rpc_session_socket::send(server_packet packet, const google::protobuf::MessageLite& message) {
    // Sends after the connection ended or after a delayed close began are dropped silently.
    if (ended_ || closing_)
        return;
    const packet_row& row = packet_row_of(packet);
    // A mismatch is logged and the message dropped rather than sent under the wrong packet name.
    if (!carries_message_type(row, message)) {
        server_log_error("Error in rpc_session_socket::send() - packet '%s' carries %s, not %s.", row.name,
                         row.message_type().c_str(), message.GetTypeName().c_str());
        return;
    }
    send_packet(row.name, message);
}

void rpc_session_socket::send_text(const std::string& text) {
    velk_client_rpc::text_block message;
    message.set_text(text);
    send(server_packet::text_block, message);
}

void rpc_session_socket::send_command_output(const std::string& text, const std::string& tab_id) {
    velk_client_rpc::text_block message;
    message.set_text(text);
    message.set_extra_info(tab_id);
    send(server_packet::command_output, message);
}

void rpc_session_socket::send_kv(const std::string& key, const std::string& value, int value_int) {
    velk_client_rpc::generic_kv_event message;
    message.set_key(key);
    message.set_kvalue(value);
    message.set_kvalue_int(value_int);
    send(server_packet::kvp, message);
}

void rpc_session_socket::send_sound(const std::string& name) {
    velk_client_rpc::audio_playout_data message;
    message.set_short_clip_filename(name);
    send(server_packet::sound, message);
}

void rpc_session_socket::send_channel(const std::string& channel, const std::string& line) {
    velk_client_rpc::channel_send_data message;
    message.set_channel_name(channel);
    message.set_sent_message(line);
    send(server_packet::channelsend, message);
}

void rpc_session_socket::send_game_packet(server_packet packet, const google::protobuf::MessageLite& message) {
    send(packet, message);
}

void rpc_session_socket::close_after_send(const char* reason) {
    // Closed at the end of this process pass, once the queued packets are in the stream.
    if (close_reason_.empty())
        close_reason_ = reason ? reason : "session ended";
}

void rpc_session_socket::process() {
    // The base process runs first so packets sent during this pass are queued before the close is
    // requested; closing_ keeps close_delayed to one call, and an existing close_time means
    // another path is already closing.
    velk_server_rpc_socket::process();
    if (!close_reason_.empty() && !closing_ && !close_time) {
        closing_ = true;
        close_delayed(close_reason_.c_str());
    }
}
