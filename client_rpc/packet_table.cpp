#include "client_rpc/packet_table.h"

#include <cstdint>

#include "client_rpc/packet_sink.h"
#include "velk_rpc/rpc_notify.h"
#include "velk_rpc/velk_rpc_channel_handlers.h"
#include "velk_rpc/velk_server_rpc_socket.h"

namespace {

// The handler of one row: parses the payload as M and hands it to the group's receiver.
template <typename M, void (packet_sink::*Method)(const M&)>
class table_handler : public velk_rpc_channel_packet_handler<M> {
  public:
    table_handler(const char* name, packet_sink_lookup lookup)
        : velk_rpc_channel_packet_handler<M>(name), name_(name), lookup_(std::move(lookup)) {}

    void do_packet_handler(velk_rpc_channel_interface*, const velk_frame_header&, M& message) override {
        if (packet_sink* sink = lookup_()) {
            (sink->*Method)(message);
            sink->packet_handled(name_, message);
        }
    }

  private:
    const char* name_;
    packet_sink_lookup lookup_;
};

template <typename M, void (packet_sink::*Method)(const M&)>
struct row_functions {
    static const std::string& message_type() { return velk_rpc_type_name(M::default_instance()); }
    static velk_rpc_channel_packet_handler_base* make_handler(const char* name, packet_sink_lookup lookup) {
        return new table_handler<M, Method>(name, std::move(lookup));
    }
    static bool deliver(const void* bytes, size_t size, packet_sink& sink) {
        M message;
        if (size > static_cast<size_t>(INT32_MAX) || !message.ParseFromArray(bytes, static_cast<int>(size))) {
            return false;
        }
        (sink.*Method)(message);
        return true;
    }
};

template <typename M, void (packet_sink::*Method)(const M&)>
constexpr packet_row row(const char* name, packet_group group) {
    using functions = row_functions<M, Method>;
    return {name, group, &functions::message_type, &functions::make_handler, &functions::deliver};
}

using namespace velk_client_rpc;
using namespace qvclient_rpc;
using sink = packet_sink;
constexpr packet_group shell = packet_group::shell;
constexpr packet_group game = packet_group::game;

// clang-format off
const packet_row rows[] = {
    //  message type                message sink method           packet name         receiver
    row<text_block,                 &sink::text_block>          ("text_block",          shell),
    row<text_block,                 &sink::command_output>      ("command_output",      shell),
    row<generic_kv_event,           &sink::kv_pair>             ("kvp",                 shell),
    row<audio_playout_data,         &sink::sound>               ("sound",               shell),
    row<channel_send_data,          &sink::channel_send>        ("channelsend",         shell),
    row<ship_data_list,             &sink::ship_list>           ("ship_list",           game),
    row<ship_data,                  &sink::ship_position>       ("ship_pos",            game),
    row<crewmember_data,            &sink::crew_position>       ("crew_pos",            game),
    row<crewmember_data_list,       &sink::crew_list>           ("crew_list",           game),
    row<control_context_data,       &sink::control_change>      ("control_change",      game),
    row<interstellar_scanner_data,  &sink::interstellar_scan>   ("int_scan_data",       game),
    row<interstellar_flux_data,     &sink::flux_data>           ("flux_data",           game),
    row<system_scanner_body_data,   &sink::star_system>         ("star_system_data",    game),
    row<gl_mesh,                    &sink::planet_mesh>         ("planet_gl_mesh",      game),
    row<planet_surface_data,        &sink::planet_surface>      ("planet_surface_data", game),
    row<mining_surface_data,        &sink::mining_blocks>       ("mblock_data",         game),
    row<mining_surface_block_data,  &sink::mining_claim_reset>  ("mclaim_reset",        game),
    row<starport_data,              &sink::starport>            ("starport_data",       game),
    row<starport_data,              &sink::starport_clear>      ("starport_clear",      game),
};
// clang-format on

}  // namespace

packet_table_view packet_table() {
    return {rows, static_cast<int>(sizeof rows / sizeof rows[0])};
}

const packet_row* find_packet_row(const char* name) {
    for (const packet_row& entry : packet_table()) {
        if (rpc_token_equal(entry.name, name)) {
            return &entry;
        }
    }
    return nullptr;
}

int register_packet_table(velk_server_rpc_socket& socket, const packet_sinks& sinks) {
    int registered = 0;
    for (const packet_row& entry : packet_table()) {
        const packet_sink_lookup& lookup = entry.group == packet_group::shell ? sinks.shell : sinks.game;
        if (!lookup) {
            continue;
        }
        velk_rpc_channel_packet_handler_base* handler = entry.make_handler(entry.name, lookup);
        if (socket.register_packet_handler(handler) == 0) {
            delete handler;  // refused handlers stay ours
            continue;
        }
        ++registered;
    }
    return registered;
}
