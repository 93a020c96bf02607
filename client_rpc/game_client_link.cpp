/*
 * Connects the terminal tools to a game server as an RPC client and turns every received packet
 * into callbacks plus a one-line text summary. game_client_link owns a game_client_socket, which
 * reports authentication to socket_status and its own end to socket_gone. After authentication the
 * link registers itself as the sink for all packets, sends "versioninfo" and becomes ready; only
 * then does send_packet accept messages. Each packet handler fills summary_, and packet_handled
 * hands that summary and, if wanted, the serialised payload to the callbacks. resolve_ipv4 and
 * client_loop_step let a tool find the server and drive the main loop itself.
 */
#include "client_rpc/game_client_link.h"

#include <cstdarg>
#include <cstdio>

#include "client_rpc/packet_table.h"
#include "foundation/main_loop.h"
#include "net/socket_wait.h"
#include "platform/socket.h"
#include "velk_rpc/velk_builtin_keys.h"
#include "velk_rpc/velk_server_rpc_socket.h"

// Client-role RPC socket that reports to its game_client_link until it closes, is destroyed or is
// detached; link_ is the only tie back to the link.
class game_client_socket : public velk_server_rpc_socket {
  public:
    game_client_socket(game_client_link* link, const vrk* own_key, const vrk* root_key)
        : velk_server_rpc_socket(0, own_key, velk_rpc_channel_base::role_client, nullptr, root_key),
          link_(link) {
        // A non-null fail_text means the connection or authentication failed; a null one means the
        // channel is authenticated and peer names the server.
        set_status_callback([this](velk_server_rpc_socket*, const char* peer, const char* fail_text) {
            if (link_)
                link_->socket_status(peer, fail_text);
        });
    }
    // The destructor and both close overrides report through forget, which notifies the link only
    // once.
    ~game_client_socket() override { forget("socket destroyed"); }
    void do_delayed_close(const char* reason) override {
        forget(reason);
        velk_server_rpc_socket::do_delayed_close(reason);
    }
    void do_transport_failed_close(const char* reason) override {
        forget(reason);
        velk_server_rpc_socket::do_transport_failed_close(reason);
    }
    // Used when the link drops the socket itself, so that the socket's later close does not call
    // back into the link.
    void detach() { link_ = nullptr; }

  private:
    // link_ is cleared before socket_gone runs, so a second close path reached during or after
    // that call returns at once instead of notifying twice.
    void forget(const char* reason) {
        if (!link_)
            return;
        game_client_link* link = link_;
        link_ = nullptr;
        link->socket_gone(reason);
    }
    game_client_link* link_;
};

namespace {

// Takes at most `most` characters, shows each byte outside printable ASCII as '.', and adds "..."
// only if something was cut: a 70-character text gives 60 characters plus "...", 63 in all.
std::string shortened(const std::string& text, size_t most = 60) {
    std::string out;
    for (char c : text.substr(0, most)) out += (c >= 32 && c < 127) ? c : '.';
    return text.size() > most ? out + "..." : out;
}

std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// printf-style formatting into a 512-byte buffer; output longer than 511 characters is cut off.
std::string format(const char* fmt, ...) {
    char text[512];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    return text;
}

std::string summary(const qvclient_rpc::ship_data& s) {
    return format("ship %d '%s' type %d u%d %.2f,%.2f sys %.3g,%.3g centre '%s' fuel %d", s.ship_id(),
                  s.ship_insult().c_str(), s.location_type(), s.universe(), s.interstellar_x(),
                  s.interstellar_y(), s.insystem_x(), s.insystem_y(), s.system_center_locator().c_str(),
                  s.fuel());
}

}  // namespace

game_client_link::game_client_link() = default;

// The socket is detached before it fails, so its close path finds no link and neither socket_gone
// nor the closed callback runs during destruction.
game_client_link::~game_client_link() {
    if (socket_) {
        socket_->detach();
        socket_->transport_failed("client link destroyed");
        socket_ = nullptr;
    }
}

// Returns false without doing anything if a socket already exists; a null own_key selects the
// built-in key.
bool game_client_link::connect(const char* ip_text, int port, const vrk* own_key, const vrk* root_key,
                               const std::string& uuid) {
    if (socket_)
        return false;
    uuid_ = uuid;
    socket_ = new game_client_socket(this, own_key ? own_key : velk_own_key(), root_key);
    state_ = state::connecting;
    // On failure the socket is detached, so no closed callback runs; the state and reason are set
    // here and false tells the caller directly.
    if (!socket_->start_connection(ip_text, port)) {
        socket_->detach();
        socket_->close_time = 1;
        socket_ = nullptr;
        state_ = state::closed;
        close_reason_ = "could not start the connection";
        return false;
    }
    return true;
}

// On failure only the transport is failed here; the link becomes closed once the socket reports
// its end through socket_gone.
void game_client_link::socket_status(const char* peer, const char* fail_text) {
    if (fail_text) {
        if (socket_)
            socket_->transport_failed(fail_text);
        return;
    }
    peer_name_ = peer ? peer : "";
    // Handlers are registered and the state set to ready before versioninfo and the ready
    // callback, so packets that follow are dispatched and the callback can already send.
    register_handlers();
    state_ = state::ready;
    velk_client_rpc::version_info version;
    version.set_client_version("qvtalk 1.0");
    version.set_client_uuid(uuid_);
    version.set_client_protocol("qvClient");
    socket_->send_packet(packet_name(client_packet::versioninfo), version);
    if (callbacks_.ready)
        callbacks_.ready();
}

// socket_ is always dropped because the socket is going away; a link that is already closed does
// not report a second time.
void game_client_link::socket_gone(const char* reason) {
    socket_ = nullptr;
    if (state_ == state::closed)
        return;
    state_ = state::closed;
    close_reason_ = reason ? reason : "closed";
    if (callbacks_.closed)
        callbacks_.closed(close_reason_);
}

// A typed line; the newline is added here.
void game_client_link::send_line(const std::string& line) {
    velk_client_rpc::text_block block;
    block.set_text(line + "\n");
    send_packet(client_packet::text_block, block);
}

// The tab id travels in the block's extra_info field.
void game_client_link::send_command(const std::string& text, const std::string& tab_id) {
    velk_client_rpc::text_block block;
    block.set_text(text);
    block.set_extra_info(tab_id);
    send_packet(client_packet::command, block);
}

// False when there is no socket, the link is not yet ready, or the message is not of the packet's
// declared type; the socket's send counts as done only when it returns 1.
bool game_client_link::send_packet(client_packet packet, const google::protobuf::MessageLite& message) {
    const client_packet_row& row = packet_row_of(packet);
    if (!socket_ || state_ != state::ready || !carries_message_type(row, message))
        return false;
    return socket_->send_packet(row.name, message) == 1;
}

bool game_client_link::send_packet(const char* name, const google::protobuf::MessageLite& message) {
    const client_packet_row* row = name ? find_client_packet_row(name) : nullptr;
    return row && send_packet(row->packet, message);
}

// socket_ stays set here; it is cleared when the socket reports its end through socket_gone.
void game_client_link::close(const char* reason) {
    if (!socket_)
        return;
    game_client_socket* socket = socket_;
    socket->close_delayed(reason);
}

// The same lookup serves shell and game packets, so this link receives the whole table.
void game_client_link::register_handlers() {
    packet_sink_lookup lookup = [this]() -> packet_sink* { return this; };
    register_packet_table(*socket_, {lookup, lookup});
}

// summary_ is swapped out, which also empties it for the next packet, so a packet whose handler
// writes no summary reports an empty one. The message is serialised only if a payload callback
// will use it; any_payload sees every row of the table, game_payload only rows of the game group.
void game_client_link::packet_handled(const char* name, const google::protobuf::MessageLite& message) {
    std::string summary;
    summary.swap(summary_);
    if (callbacks_.packet)
        callbacks_.packet(name, summary);
    const packet_row* row = find_packet_row(name);
    if (row == nullptr)
        return;
    const bool game = callbacks_.game_payload && row->group == packet_group::game;
    if (!game && !callbacks_.any_payload)
        return;
    const std::string payload = message.SerializeAsString();
    if (callbacks_.any_payload)
        callbacks_.any_payload(row->name, payload);
    if (game)
        callbacks_.game_payload(name, payload);
}

void game_client_link::text_block(const velk_client_rpc::text_block& m) {
    summary_ = format("%llu bytes", static_cast<unsigned long long>(m.text().size()));
    if (callbacks_.text)
        callbacks_.text(m.text());
}

void game_client_link::command_output(const velk_client_rpc::text_block& m) {
    summary_ = format("tab '%s', %llu bytes", m.extra_info().c_str(),
                      static_cast<unsigned long long>(m.text().size()));
    if (callbacks_.command_output)
        callbacks_.command_output(m.text(), m.extra_info());
}

void game_client_link::kv_pair(const velk_client_rpc::generic_kv_event& m) {
    summary_ = format("%s = '%s' (%d)", m.key().c_str(), shortened(m.kvalue()).c_str(), m.kvalue_int());
    if (callbacks_.kv)
        callbacks_.kv(m.key(), m.kvalue(), m.kvalue_int());
}

// Sound packets only produce a summary; no callback carries them.
void game_client_link::sound(const velk_client_rpc::audio_playout_data& m) {
    summary_ = m.short_clip_filename();
}

void game_client_link::channel_send(const velk_client_rpc::channel_send_data& m) {
    summary_ = format("[%s] %s", m.channel_name().c_str(), shortened(m.sent_message()).c_str());
    if (callbacks_.channel)
        callbacks_.channel(m.channel_name(), m.sent_message());
}

void game_client_link::ship_list(const qvclient_rpc::ship_data_list& m) {
    summary_ = format("%d ships", m.ships_size());
    for (const auto& s : m.ships()) summary_ += "; " + summary(s);
}

void game_client_link::ship_position(const qvclient_rpc::ship_data& m) {
    summary_ = summary(m);
}

void game_client_link::crew_list(const qvclient_rpc::crewmember_data_list& m) {
    summary_ = format("%d crew", m.crewmembers_size());
    for (const auto& c : m.crewmembers())
        summary_ += format("; %d %s %s home %d aboard %d", c.crewmember_id(), c.first_name().c_str(),
                           c.last_name().c_str(), c.home_ship_id(), c.aboard_ship_id());
}

void game_client_link::crew_position(const qvclient_rpc::crewmember_data& m) {
    summary_ = format("crew %d aboard %d starport '%s' room %d", m.crewmember_id(), m.aboard_ship_id(),
                      m.starport_location().c_str(), m.room());
}

void game_client_link::control_change(const qvclient_rpc::control_context_data& m) {
    summary_ = format("ship %d crew %d", m.ship_index(), m.crew_index());
}

void game_client_link::interstellar_scan(const qvclient_rpc::interstellar_scanner_data& m) {
    summary_ = format("%d sectors", m.sectors_size());
    for (const auto& s : m.sectors())
        summary_ += format("; %d,%d u%d %d cells", s.x(), s.y(), s.z(), s.cells_size());
}

void game_client_link::flux_data(const qvclient_rpc::interstellar_flux_data& m) {
    summary_ = format("%d fluxes", m.fluxes_size());
}

void game_client_link::star_system(const qvclient_rpc::system_scanner_body_data& m) {
    // The first body's locator is read only when there is at least one body; otherwise the summary
    // shows ''.
    summary_ = format("%d bodies, first '%s'", m.bodies_size(),
                      m.bodies_size() ? m.bodies(0).body_locator_string().c_str() : "");
}

void game_client_link::planet_mesh(const qvclient_rpc::gl_mesh& m) {
    summary_ = format("%d points, %d layers", m.point_count(), m.layers_size());
}

void game_client_link::planet_surface(const qvclient_rpc::planet_surface_data& m) {
    summary_ = format("'%s' %d points", m.body_location_string().c_str(), m.point_count());
}

void game_client_link::mining_blocks(const qvclient_rpc::mining_surface_data& m) {
    summary_ = format("%d blocks", m.blocks_size());
}

void game_client_link::mining_claim_reset(const qvclient_rpc::mining_surface_block_data& m) {
    summary_ = format("claim %d", m.claim_vnum());
}

void game_client_link::starport(const qvclient_rpc::starport_data& m) {
    summary_ = format("'%s' %s, %d rooms, %s", m.starport_location().c_str(), m.printable_name().c_str(),
                      m.rooms_size(), m.hex_layout() ? "hex" : "square");
}

void game_client_link::starport_clear(const qvclient_rpc::starport_data& m) {
    summary_ = m.starport_location();
}

bool resolve_ipv4(const std::string& host, std::string* ip_text) {
    platform_ipv4_address address;
    if (!platform_resolve_ipv4(host.c_str(), &address))
        return false;
    char text[16];
    platform_inet_ntoa(address.address_be, text, sizeof text);
    *ip_text = text;
    return true;
}

// The main-loop pass runs first, so work already queued is done before the wait of up to wait_ms.
void client_loop_step(int wait_ms) {
    server_main_loop_pass();
    wait_for_socket_activity(wait_ms);
}
