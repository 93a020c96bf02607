/*
 * Runs the desktop client's single connection to the game server and turns what comes back into
 * calls on game_connection_events. connect_to records the target, resolves the host and creates an
 * rpc_socket; the socket's status comes back through on_status, which marks the channel
 * authenticated, sends the client's version and uuid, and registers the packet table with this
 * object as the shell's sink and game_sink_ as the game sink. socket_disconnect and
 * close_connection end a connection, detaching the socket so its late callbacks are ignored.
 * deliver_recorded pushes recorded packets through the same sinks without a socket.
 */
#include "client_rpc/game_connection.h"

#include <cstdio>
#include <string>

#include "client_rpc/packet_table.h"
#include "client_rpc/proto/vci_rpc_base.pb.h"
#include "client_rpc/proto/vci_rpc_socket_generic.pb.h"
#include "client_rpc/rpc_socket.h"
#include "foundation/log.h"
#include "foundation/string_buffer.h"
#include "net/velk_dns_cache.h"
#include "velk_rpc/velk_builtin_keys.h"

const char* const CLIENT_PROTOCOL_NAME = "qvClient";
const char* const GAME_CLIENT_VERSION = "1.100-w32-rc4";

// A default_port of zero or below falls back to DEFAULT_GAME_PORT.
game_connection::game_connection(game_connection_events* events, std::string host, int default_port)
    : events_(events),
      host_(std::move(host)),
      default_port_(default_port > 0 ? default_port : DEFAULT_GAME_PORT) {}

// socket_ is cleared and the socket detached before closing, so the close notification does not
// reach a connection being destroyed.
game_connection::~game_connection() {
    if (socket_ != nullptr) {
        rpc_socket* socket = socket_;
        socket_ = nullptr;
        socket->detach();
        socket->close_delayed("game connection destroyed");
    }
}

bool game_connection::is_connected() const {
    return socket_ != nullptr && socket_->is_connected();
}

void game_connection::connect(int port) {
    connect_to(host_.c_str(), port);
}

// Reuses the last attempt's host, or the configured host if none was tried; a last_port_ of 0
// becomes the default port in connect_to.
void game_connection::reconnect() {
    connect_to(last_host_.empty() ? host_.c_str() : last_host_.c_str(), last_port_);
}

// A null or empty host means the configured one. The target is recorded before the attempt, e.g.
// "host:4103" for a port of 0 and a default of 4103, so last_target names it even when it fails.
void game_connection::connect_to(const char* host, int port) {
    if (host == nullptr || host[0] == '\0') {
        host = host_.c_str();
    }
    last_host_ = host;
    last_port_ = port > 0 ? port : default_port_;
    last_target_ = last_host_ + ":" + std::to_string(last_port_);
    events_->connection_starting();
    if (start_rpc_connect(last_host_.c_str(), last_port_) == 0) {
        if (log_level >= 1) {
            log_printf("Error in game_connection::connect() - unable to start a connection to %s port %d.\n",
                       last_host_.c_str(), last_port_);
        }
        // A connected socket from an earlier attempt is closed; otherwise the failure is reported
        // to the events.
        if (is_connected()) {
            close_connection();
        } else {
            events_->connection_start_failed("Unable to look up address for game server.");
        }
    }
}

// Returns 0 if a socket already exists, the DNS lookup fails or the client key set is missing;
// otherwise the socket's start result.
int game_connection::start_rpc_connect(const char* host, int port) {
    if (socket_ != nullptr) {
        if (log_level >= 1) {
            log_printf("Error in start_rpc_connect(), connection already in progress?\n");
        }
        return 0;
    }
    platform_ipv4_address address;
    if (socket_helper_do_dns_lookup(host, &address) != 0) {
        if (log_level >= 2) {
            log_printf("Error in socket_helper_do_dns_lookup(), dns lookup failed.\n");
        }
        return 0;
    }
    const vrk* own_key = velk_own_key();
    if (own_key == nullptr) {
        library_code_notify("Error in start_rpc_connect(), the client key set is not available.",
                            NOTIFY_SOFTFAIL, MODULE_RPC_CHANNEL_INTERFACE);
        return 0;
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(&address.address_be);
    char ip_text[32];
    std::snprintf(ip_text, sizeof ip_text, "%d.%d.%d.%d", bytes[0], bytes[1], bytes[2], bytes[3]);
    // socket_ is set before the connection starts and is kept whatever start_connection returns.
    socket_ = new rpc_socket(this, own_key);
    authenticated_ = false;
    socket_->clear_status_report();
    int started = socket_->start_connection(ip_text, port);
    return started;
}

// A non-null fail_text means the connect or authentication failed; the socket is told and nothing
// else changes here.
void game_connection::on_status(const char* peer_name, const char* fail_text) {
    if (fail_text != nullptr) {
        if (log_level >= 1) {
            log_printf("rpc_channel_connected_callback reported connect fail, reason '%s'\n", fail_text);
        }
        if (socket_ != nullptr) {
            socket_->start_connection_failed("connection failed");
        }
        return;
    }
    if (log_level >= 1) {
        log_printf("Client got server username '%s'\n", peer_name != nullptr ? peer_name : "(null)");
    }
    // The version and uuid are sent before the status event and before the handlers are
    // registered.
    authenticated_ = true;
    startup_send_uuid_and_version();
    events_->connection_status(CONNECT_STATUS_AUTHENTICATED);
    register_packet_handlers();
}

void game_connection::register_packet_handlers() {
    if (socket_ == nullptr) {
        return;
    }
    // The handlers live in the socket's channel interface; they ask the socket for its connection at
    // every packet, so a detached socket's late packets go nowhere.
    rpc_socket* socket = socket_;
    packet_sinks sinks;
    sinks.shell = [socket]() -> packet_sink* { return socket->connection(); };
    // With no game sink the game group gets no lookup, so game packets stay unregistered for this
    // socket.
    if (game_sink_ != nullptr) {
        sinks.game = [socket]() -> packet_sink* {
            game_connection* connection = socket->connection();
            return connection != nullptr ? connection->game_sink() : nullptr;
        };
    }
    register_packet_table(*socket, sinks);
}

void game_connection::text_block(const velk_client_rpc::text_block& message) {
    const std::string& text = message.text();
    events_->text_block(reinterpret_cast<const unsigned char*>(text.data()), text.size());
}

void game_connection::command_output(const velk_client_rpc::text_block& message) {
    events_->command_output(message.extra_info().c_str(), message.text().data(), message.text().size());
}

// Packets with an empty key are dropped; an empty value reaches the events as null rather than "".
void game_connection::kv_pair(const velk_client_rpc::generic_kv_event& message) {
    if (message.key().empty()) {
        if (log_level >= 1) {
            log_printf("zcl_rpc_receive_kv_pair::do_packet_handler() - got null key?  Ignoring.\n");
        }
        return;
    }
    const char* value = message.kvalue().empty() ? nullptr : message.kvalue().c_str();
    events_->kv_pair(message.key().c_str(), value, message.kvalue_int());
}

void game_connection::sound(const velk_client_rpc::audio_playout_data& message) {
    events_->sound(message.short_clip_filename().c_str());
}

void game_connection::channel_send(const velk_client_rpc::channel_send_data& message) {
    events_->channel_send(message.channel_name().c_str(), message.sent_message().c_str());
}

void game_connection::startup_send_uuid_and_version() {
    if (socket_ == nullptr) {
        if (log_level >= 1) {
            log_printf("Error in startup_send_uuid_and_version(), no connection available?\n");
        }
        return;
    }
    velk_client_rpc::version_info version;
    version.set_client_version(GAME_CLIENT_VERSION);
    const char* uuid = events_->client_uuid();
    // A null uuid from the events is sent as an empty string.
    version.set_client_uuid(uuid != nullptr ? uuid : "");
    version.set_client_protocol(CLIENT_PROTOCOL_NAME);
    send_packet(client_packet::versioninfo, version);
}

// Sends the text as one line with a newline added; null text sends just the newline.
void game_connection::send_command(const char* text) {
    if (socket_ == nullptr) {
        if (log_level >= 1) {
            log_printf("Error in send_command(), no connection available?\n");
        }
        return;
    }
    string_buffer line;
    line.append(text != nullptr ? text : "");
    line.append("\n");
    velk_client_rpc::text_block block;
    block.set_text(line.c_str(), static_cast<size_t>(line.length()));
    send_packet(client_packet::text_block, block);
}

// Returns 0 for no socket or a message that is not of the packet's declared type; otherwise the
// socket's own result.
int game_connection::send_packet(client_packet packet, const google::protobuf::MessageLite& message) {
    if (socket_ == nullptr) {
        return 0;
    }
    const client_packet_row& row = packet_row_of(packet);
    if (!carries_message_type(row, message)) {
        if (log_level >= 1) {
            log_printf("Error in game_connection::send_packet(), packet '%s' carries %s, not %s.\n", row.name,
                       row.message_type().c_str(), message.GetTypeName().c_str());
        }
        return 0;
    }
    return socket_->send_packet(row.name, message);
}

int game_connection::send_packet(const char* name, const google::protobuf::MessageLite& message) {
    const client_packet_row* row = name != nullptr ? find_client_packet_row(name) : nullptr;
    if (row == nullptr) {
        if (log_level >= 1) {
            log_printf("Error in game_connection::send_packet(), '%s' is not a packet the client sends.\n",
                       name != nullptr ? name : "(null)");
        }
        return 0;
    }
    return send_packet(row->packet, message);
}

void game_connection::close_connection() {
    if (socket_ == nullptr) {
        return;
    }
    // The socket stays known while it closes, so its close notification finds it.
    socket_->close_delayed("close_connection");
    // Checked again because close_delayed may already have led to socket_disconnect, which clears
    // socket_.
    if (socket_ != nullptr) {
        socket_->detach();
        socket_ = nullptr;
    }
}

// The events hear of the close first, even when no socket is known; then the socket is detached
// and closed.
void game_connection::socket_disconnect(const char* message) {
    events_->connection_closed(message != nullptr ? message : "Connection to server closed.\n");
    if (socket_ == nullptr) {
        if (log_level >= 1) {
            log_printf("Error in socket_disconnect(), no connection available?\n");
        }
        return;
    }
    rpc_socket* socket = socket_;
    socket_ = nullptr;
    socket->detach();
    socket->close_delayed("socket_disconnect");
}

// Returns false without touching the outputs when not connected; otherwise all four are written
// and the return tells whether the socket knew the values.
bool game_connection::get_latency(int* observed, int* observed_average, int* peer, int* peer_average) const {
    if (!is_connected()) {
        return false;
    }
    int32_t values[4] = {0, 0, 0, 0};
    bool known = socket_->get_latency(&values[0], &values[1], &values[2], &values[3]);
    *observed = values[0];
    *observed_average = values[1];
    *peer = values[2];
    *peer_average = values[3];
    return known;
}

bool game_connection::deliver_recorded(const std::string& name, const std::string& payload) {
    const packet_row* row = find_packet_row(name.c_str());
    if (row == nullptr)
        return false;
    // Shell packets go to this object, game packets to game_sink_; a null game sink makes a game
    // packet fail.
    packet_sink* sink = row->group == packet_group::shell ? static_cast<packet_sink*>(this) : game_sink_;
    return sink != nullptr && row->deliver(payload.data(), payload.size(), *sink);
}
