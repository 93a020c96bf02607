/*
 * Drives a client-role RPC connection to the game server and turns each packet it receives into
 * calls on the link's callbacks. game_client_socket is held by the link through a raw pointer; it
 * reports its connection status to the link and tells it once when it goes away. The link moves
 * from idle to connecting in connect(). It becomes ready when the socket reports success, at which
 * point handlers are registered and "versioninfo" is sent. It becomes closed when the socket is
 * gone, and outgoing packets are dropped unless the link is ready. Helpers summarise packets,
 * resolve host names and step a client's main loop.
 */
#include "server/game_client_link.h"

#include "client_rpc/proto/qvclient_body_messages.pb.h"
#include "client_rpc/proto/qvclient_gl_messages.pb.h"
#include "client_rpc/proto/qvclient_mining_messages.pb.h"
#include "client_rpc/proto/qvclient_rpc_messages.pb.h"
#include "client_rpc/proto/vci_rpc_base.pb.h"
#include "client_rpc/proto/vci_rpc_socket_generic.pb.h"
#include "foundation/main_loop.h"
#include "server/socket_wait.h"
#include "velk_rpc/velk_builtin_keys.h"
#include "velk_rpc/velk_rpc_channel_handlers.h"
#include "velk_rpc/velk_server_rpc_socket.h"

#include <arpa/inet.h>
#include <netdb.h>

#include <cstdarg>
#include <cstdio>

// Bridges socket events to one game_client_link; link_ is cleared before the link hears of a
// close, so socket_gone is called at most once per socket.
class game_client_socket : public velk_server_rpc_socket {
  public:
    // Port 0 and a null argument go to the base as given; the status callback forwards both
    // success (fail_text null) and failure to the link while it is still attached.
    game_client_socket(game_client_link* link, const vrk* own_key, const vrk* root_key)
        : velk_server_rpc_socket(0, own_key, velk_rpc_channel_base::role_client, nullptr, root_key),
          link_(link) {
        set_status_callback([this](velk_server_rpc_socket*, const char* peer, const char* fail_text) {
            if (link_)
                link_->socket_status(peer, fail_text);
        });
    }
    // Covers destruction without an earlier close, so the link is told before its pointer to this
    // socket would dangle.
    ~game_client_socket() override { forget("socket destroyed"); }
    void do_delayed_close(const char* reason) override {
        forget(reason);
        velk_server_rpc_socket::do_delayed_close(reason);
    }
    void do_transport_failed_close(const char* reason) override {
        forget(reason);
        velk_server_rpc_socket::do_transport_failed_close(reason);
    }
    // After this neither the status callback nor forget reaches the link; used when the link lets
    // go of the socket itself.
    void detach() { link_ = nullptr; }

  private:
    // Copies and nulls link_ before calling socket_gone, so a second close path, or the destructor
    // afterwards, does nothing.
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

// Wraps a handler that takes only the decoded message, ignoring the channel and frame header. If
// the socket refuses the registration, the handler is deleted here.
template <typename M>
void add_handler(velk_server_rpc_socket* socket, const char* name, std::function<void(M&)> function) {
    auto* handler = new velk_rpc_packet_callback_handler<M>(
        name,
        [function](velk_rpc_channel_interface*, const velk_frame_header&, M& message) { function(message); });
    if (!socket->register_packet_handler(handler))
        delete handler;
}

// Caps text for one-line summaries: keeps the first most bytes, shows any byte outside printable
// ASCII as '.', and adds "..." when the text was longer. With most 3, "ab" plus a tab plus "cd"
// gives "ab." followed by "...".
std::string shortened(const std::string& text, size_t most = 60) {
    std::string out;
    for (char c : text.substr(0, most)) out += (c >= 32 && c < 127) ? c : '.';
    return text.size() > most ? out + "..." : out;
}

// The attribute lets the compiler check the arguments against fmt as it does for printf.
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* fmt, ...) {
    // vsnprintf writes at most 511 characters plus the terminator, so a longer summary comes back
    // cut at that length.
    char text[512];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    return text;
}

// Condenses a ship message into one line for the packet callback; in-system positions use %.3g and
// so show three significant digits.
std::string summary(const qvclient_rpc::ship_data& s) {
    return format("ship %d '%s' type %d u%d %.2f,%.2f sys %.3g,%.3g centre '%s' fuel %d", s.ship_id(),
                  s.ship_insult().c_str(), s.location_type(), s.universe(), s.interstellar_x(),
                  s.interstellar_y(), s.insystem_x(), s.insystem_y(), s.system_center_locator().c_str(),
                  s.fuel());
}

}  // namespace

game_client_link::game_client_link() = default;

// Detaches first, so the failure started here does not call socket_gone on a link that is being
// destroyed.
game_client_link::~game_client_link() {
    if (socket_) {
        socket_->detach();
        socket_->transport_failed("client link destroyed");
        socket_ = nullptr;
    }
}

// Refuses while a socket is held, so a link has one connection at a time; a closed link can
// connect again because socket_gone cleared socket_.
bool game_client_link::connect(const char* ip_text, int port, const vrk* own_key, const vrk* root_key,
                               const std::string& uuid) {
    if (socket_)
        return false;
    uuid_ = uuid;
    // A null own_key falls back to velk_own_key(); root_key is passed on as given.
    socket_ = new game_client_socket(this, own_key ? own_key : velk_own_key(), root_key);
    state_ = state::connecting;
    // On a failed start the socket is detached before being dropped, so nothing it does later
    // reaches this link. The link goes straight to closed without calling the closed callback.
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

// A failure only asks the socket for a transport-failure close and leaves state_ as it is here. On
// success the handlers are registered before state_ becomes ready and versioninfo is sent directly
// through the socket.
void game_client_link::socket_status(const char* peer, const char* fail_text) {
    if (fail_text) {
        if (socket_)
            socket_->transport_failed(fail_text);
        return;
    }
    peer_name_ = peer ? peer : "";
    register_handlers();
    state_ = state::ready;
    velk_client_rpc::version_info version;
    version.set_client_version("qvtalk 1.0");
    version.set_client_uuid(uuid_);
    version.set_client_protocol("qvClient");
    socket_->send_packet("versioninfo", version);
    if (callbacks_.ready)
        callbacks_.ready();
}

// Clears socket_ first, since the socket is going away; a link already closed keeps its first
// reason and does not call closed again.
void game_client_link::socket_gone(const char* reason) {
    socket_ = nullptr;
    if (state_ == state::closed)
        return;
    state_ = state::closed;
    close_reason_ = reason ? reason : "closed";
    if (callbacks_.closed)
        callbacks_.closed(close_reason_);
}

// Appends a newline so the text arrives as one complete line.
void game_client_link::send_line(const std::string& line) {
    velk_client_rpc::text_block block;
    block.set_text(line + "\n");
    send_packet("text_block", block);
}

void game_client_link::send_command(const std::string& text, const std::string& tab_id) {
    velk_client_rpc::text_block block;
    block.set_text(text);
    block.set_extra_info(tab_id);
    send_packet("command", block);
}

// Drops the packet without notice before the link is ready or after the socket is gone.
void game_client_link::send_packet(const char* name, const google::protobuf::MessageLite& message) {
    if (socket_ && state_ == state::ready)
        socket_->send_packet(name, message);
}

// Only asks the socket for a delayed close and leaves state_ unchanged; the link becomes closed
// when socket_gone runs.
void game_client_link::close(const char* reason) {
    if (!socket_)
        return;
    game_client_socket* socket = socket_;
    socket->close_delayed(reason);
}

// Each handler passes a one-line summary to packet. Text, command output, key-value and channel
// packets also go to their own callbacks, and game data packets go to game_payload re-serialised.
// Callbacks are looked up when a packet arrives, so set_callbacks can change them after connect.
void game_client_link::register_handlers() {
    auto packet = [this](const std::string& name, const std::string& text) {
        if (callbacks_.packet)
            callbacks_.packet(name, text);
    };
    auto payload = [this](const std::string& name, const google::protobuf::MessageLite& message) {
        if (callbacks_.game_payload)
            callbacks_.game_payload(name, message.SerializeAsString());
    };
    add_handler<velk_client_rpc::text_block>(socket_, "text_block",
                                             [this, packet](velk_client_rpc::text_block& m) {
                                                 packet("text_block", format("%zu bytes", m.text().size()));
                                                 if (callbacks_.text)
                                                     callbacks_.text(m.text());
                                             });
    add_handler<velk_client_rpc::text_block>(
        socket_, "command_output", [this, packet](velk_client_rpc::text_block& m) {
            packet("command_output", format("tab '%s', %zu bytes", m.extra_info().c_str(), m.text().size()));
            if (callbacks_.command_output)
                callbacks_.command_output(m.text(), m.extra_info());
        });
    add_handler<velk_client_rpc::generic_kv_event>(
        socket_, "kvp", [this, packet](velk_client_rpc::generic_kv_event& m) {
            packet("kvp",
                   format("%s = '%s' (%d)", m.key().c_str(), shortened(m.kvalue()).c_str(), m.kvalue_int()));
            if (callbacks_.kv)
                callbacks_.kv(m.key(), m.kvalue(), m.kvalue_int());
        });
    // Sounds are only summarised by clip file name; they reach neither game_payload nor a callback
    // of their own.
    add_handler<velk_client_rpc::audio_playout_data>(
        socket_, "sound",
        [packet](velk_client_rpc::audio_playout_data& m) { packet("sound", m.short_clip_filename()); });
    add_handler<velk_client_rpc::channel_send_data>(
        socket_, "channelsend", [this, packet](velk_client_rpc::channel_send_data& m) {
            packet("channelsend",
                   format("[%s] %s", m.channel_name().c_str(), shortened(m.sent_message()).c_str()));
            if (callbacks_.channel)
                callbacks_.channel(m.channel_name(), m.sent_message());
        });
    add_handler<qvclient_rpc::ship_data_list>(socket_, "ship_list",
                                              [packet, payload](qvclient_rpc::ship_data_list& m) {
                                                  std::string text = format("%d ships", m.ships_size());
                                                  for (const auto& s : m.ships()) text += "; " + summary(s);
                                                  packet("ship_list", text);
                                                  payload("ship_list", m);
                                              });
    add_handler<qvclient_rpc::ship_data>(socket_, "ship_pos", [packet, payload](qvclient_rpc::ship_data& m) {
        packet("ship_pos", summary(m));
        payload("ship_pos", m);
    });
    add_handler<qvclient_rpc::crewmember_data_list>(
        socket_, "crew_list", [packet, payload](qvclient_rpc::crewmember_data_list& m) {
            std::string text = format("%d crew", m.crewmembers_size());
            for (const auto& c : m.crewmembers())
                text += format("; %d %s %s home %d aboard %d", c.crewmember_id(), c.first_name().c_str(),
                               c.last_name().c_str(), c.home_ship_id(), c.aboard_ship_id());
            packet("crew_list", text);
            payload("crew_list", m);
        });
    add_handler<qvclient_rpc::crewmember_data>(
        socket_, "crew_pos", [packet, payload](qvclient_rpc::crewmember_data& m) {
            packet("crew_pos", format("crew %d aboard %d starport '%s' room %d", m.crewmember_id(),
                                      m.aboard_ship_id(), m.starport_location().c_str(), m.room()));
            payload("crew_pos", m);
        });
    add_handler<qvclient_rpc::control_context_data>(
        socket_, "control_change", [packet, payload](qvclient_rpc::control_context_data& m) {
            packet("control_change", format("ship %d crew %d", m.ship_index(), m.crew_index()));
            payload("control_change", m);
        });
    add_handler<qvclient_rpc::interstellar_scanner_data>(
        socket_, "int_scan_data", [packet, payload](qvclient_rpc::interstellar_scanner_data& m) {
            std::string text = format("%d sectors", m.sectors_size());
            for (const auto& s : m.sectors())
                text += format("; %d,%d u%d %d cells", s.x(), s.y(), s.z(), s.cells_size());
            packet("int_scan_data", text);
            payload("int_scan_data", m);
        });
    add_handler<qvclient_rpc::interstellar_flux_data>(
        socket_, "flux_data", [packet, payload](qvclient_rpc::interstellar_flux_data& m) {
            packet("flux_data", format("%d fluxes", m.fluxes_size()));
            payload("flux_data", m);
        });
    add_handler<qvclient_rpc::system_scanner_body_data>(
        socket_, "star_system_data", [packet, payload](qvclient_rpc::system_scanner_body_data& m) {
            // Reads bodies(0) only when the list is non-empty, so an empty system summarises as 0
            // bodies with an empty first name.
            packet("star_system_data",
                   format("%d bodies, first '%s'", m.bodies_size(),
                          m.bodies_size() ? m.bodies(0).body_locator_string().c_str() : ""));
            payload("star_system_data", m);
        });
    add_handler<qvclient_rpc::gl_mesh>(
        socket_, "planet_gl_mesh", [packet, payload](qvclient_rpc::gl_mesh& m) {
            packet("planet_gl_mesh", format("%d points, %d layers", m.point_count(), m.layers_size()));
            payload("planet_gl_mesh", m);
        });
    add_handler<qvclient_rpc::planet_surface_data>(
        socket_, "planet_surface_data", [packet, payload](qvclient_rpc::planet_surface_data& m) {
            packet("planet_surface_data",
                   format("'%s' %d points", m.body_location_string().c_str(), m.point_count()));
            payload("planet_surface_data", m);
        });
    add_handler<qvclient_rpc::mining_surface_data>(
        socket_, "mblock_data", [packet, payload](qvclient_rpc::mining_surface_data& m) {
            packet("mblock_data", format("%d blocks", m.blocks_size()));
            payload("mblock_data", m);
        });
    add_handler<qvclient_rpc::mining_surface_block_data>(
        socket_, "mclaim_reset", [packet, payload](qvclient_rpc::mining_surface_block_data& m) {
            packet("mclaim_reset", format("claim %d", m.claim_vnum()));
            payload("mclaim_reset", m);
        });
    add_handler<qvclient_rpc::starport_data>(
        socket_, "starport_data", [packet, payload](qvclient_rpc::starport_data& m) {
            packet("starport_data",
                   format("'%s' %s, %d rooms, %s", m.starport_location().c_str(), m.printable_name().c_str(),
                          m.rooms_size(), m.hex_layout() ? "hex" : "square"));
            payload("starport_data", m);
        });
    // starport_clear reuses the starport_data message, and only its location goes into the
    // summary.
    add_handler<qvclient_rpc::starport_data>(
        socket_, "starport_clear",
        [packet, payload](qvclient_rpc::starport_data& m) {
            packet("starport_clear", m.starport_location());
            payload("starport_clear", m);
        });
}

// Asks only for IPv4 stream addresses and converts just the first result to dotted text; ip_text
// is left untouched when it returns false.
bool resolve_ipv4(const std::string& host, std::string* ip_text) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* result = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &result) != 0 || !result)
        return false;
    char text[INET_ADDRSTRLEN] = {};
    const auto* address = reinterpret_cast<const sockaddr_in*>(result->ai_addr);
    bool ok = inet_ntop(AF_INET, &address->sin_addr, text, sizeof text) != nullptr;
    freeaddrinfo(result);
    if (ok)
        *ip_text = text;
    return ok;
}

// The main-loop pass comes first, so work already pending is done before the wait blocks for up to
// wait_ms.
void client_loop_step(int wait_ms) {
    server_main_loop_pass();
    wait_for_socket_activity(wait_ms);
}
