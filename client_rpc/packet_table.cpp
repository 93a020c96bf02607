/*
 * Holds both packet tables as constexpr arrays built from templates, so each server row carries
 * function pointers tied to its message type: one names the protobuf type, one makes a channel
 * handler, and one parses raw bytes straight into a packet_sink call. Static checks require each
 * row to sit at the index of its enum value, which lets packet_row_of index directly while
 * find_packet_row searches by name. register_packet_table walks the server rows, picks the shell
 * or game lookup for each, and registers one handler per row. Each handler asks its lookup at
 * every packet, so the receiver can change or disappear after registration.
 */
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
    // name is stored as a raw pointer; every row's name is a string literal, so it lives as long
    // as the program.
    table_handler(const char* name, packet_sink_lookup lookup)
        : velk_rpc_channel_packet_handler<M>(name), name_(name), lookup_(std::move(lookup)) {}

    void do_packet_handler(velk_rpc_channel_interface*, const velk_frame_header&, M& message) override {
        // A null sink drops the packet. The specific method runs first and packet_handled second,
        // so an observer of packet_handled sees the state the sink's own method has already
        // updated.
        if (packet_sink* sink = lookup_()) {
            (sink->*Method)(message);
            sink->packet_handled(name_, message);
        }
    }

  private:
    const char* name_;
    packet_sink_lookup lookup_;
};

// Static functions per message type and sink method give plain function pointers, which a
// constexpr row can store.
template <typename M, void (packet_sink::*Method)(const M&)>
struct row_functions {
    static const std::string& message_type() { return velk_rpc_type_name(M::default_instance()); }
    static velk_rpc_channel_packet_handler_base* make_handler(const char* name, packet_sink_lookup lookup) {
        // Ownership of the new handler passes to the caller; register_packet_table deletes it when
        // the socket refuses it.
        return new table_handler<M, Method>(name, std::move(lookup));
    }
    static bool deliver(const void* bytes, size_t size, packet_sink& sink) {
        M message;
        // ParseFromArray takes an int size, so sizes above INT32_MAX are rejected before the cast;
        // for example, 2147483648 bytes would otherwise turn negative. Unlike table_handler, this
        // path does not call packet_handled.
        if (size > static_cast<size_t>(INT32_MAX) || !message.ParseFromArray(bytes, static_cast<int>(size))) {
            return false;
        }
        (sink.*Method)(message);
        return true;
    }
};

template <typename M, void (packet_sink::*Method)(const M&)>
constexpr packet_row row(server_packet packet, const char* name, packet_group group) {
    using functions = row_functions<M, Method>;
    // The row's three functions come from the instantiation chosen by M and Method, which is what
    // ties each row to its message type.
    return {packet, name, group, &functions::message_type, &functions::make_handler, &functions::deliver};
}

template <typename M>
const std::string& type_name_of() {
    return velk_rpc_type_name(M::default_instance());
}

template <typename M>
constexpr client_packet_row client_row(client_packet packet, const char* name) {
    // Client rows carry only the type name; they have no handler or delivery function.
    return {packet, name, &type_name_of<M>};
}

using namespace velk_client_rpc;
using namespace qvclient_rpc;
using sink = packet_sink;
// Short names so that the tables below fit in aligned columns.
constexpr packet_group shell = packet_group::shell;
constexpr packet_group game = packet_group::game;
using sp = server_packet;
using cp = client_packet;

// clang-format off
constexpr packet_row rows[] = {
    //  message type                message sink method           packet                   name on the wire   receiver
    row<text_block,                 &sink::text_block>        (sp::text_block,          "text_block",          shell),
    row<text_block,                 &sink::command_output>    (sp::command_output,      "command_output",      shell),
    row<generic_kv_event,           &sink::kv_pair>           (sp::kvp,                 "kvp",                 shell),
    row<audio_playout_data,         &sink::sound>             (sp::sound,               "sound",               shell),
    row<channel_send_data,          &sink::channel_send>      (sp::channelsend,         "channelsend",         shell),
    row<ship_data_list,             &sink::ship_list>         (sp::ship_list,           "ship_list",           game),
    row<ship_data,                  &sink::ship_position>     (sp::ship_pos,            "ship_pos",            game),
    row<crewmember_data,            &sink::crew_position>     (sp::crew_pos,            "crew_pos",            game),
    row<crewmember_data_list,       &sink::crew_list>         (sp::crew_list,           "crew_list",           game),
    row<control_context_data,       &sink::control_change>    (sp::control_change,      "control_change",      game),
    row<interstellar_scanner_data,  &sink::interstellar_scan> (sp::int_scan_data,       "int_scan_data",       game),
    row<interstellar_flux_data,     &sink::flux_data>         (sp::flux_data,           "flux_data",           game),
    row<system_scanner_body_data,   &sink::star_system>       (sp::star_system_data,    "star_system_data",    game),
    row<gl_mesh,                    &sink::planet_mesh>       (sp::planet_gl_mesh,      "planet_gl_mesh",      game),
    row<planet_surface_data,        &sink::planet_surface>    (sp::planet_surface_data, "planet_surface_data", game),
    row<mining_surface_data,        &sink::mining_blocks>     (sp::mblock_data,         "mblock_data",         game),
    row<mining_surface_block_data,  &sink::mining_claim_reset>(sp::mclaim_reset,        "mclaim_reset",        game),
    row<starport_data,              &sink::starport>          (sp::starport_data,       "starport_data",       game),
    row<starport_data,              &sink::starport_clear>    (sp::starport_clear,      "starport_clear",      game),
};

// Its order must follow client_packet; the static_assert below checks it.
constexpr client_packet_row client_rows[] = {
    //         message type                packet                       name on the wire
    client_row<version_info>               (cp::versioninfo,             "versioninfo"),
    client_row<text_block>                 (cp::text_block,              "text_block"),
    client_row<text_block>                 (cp::command,                 "command"),
    client_row<body_data_request>          (cp::surface_req,             "surface_req"),
    client_row<mining_surface_request>     (cp::msurf_req,               "msurf_req"),
    client_row<interstellar_scanner_data>  (cp::int_scan_req,            "int_scan_req"),
    client_row<ship_data>                  (cp::set_interstellar_course, "set_interstellar_course"),
    client_row<ship_data>                  (cp::set_insystem_course,     "set_insystem_course"),
    client_row<control_context_data>       (cp::control_change,          "control_change"),
};
// clang-format on

// Each enum value is the index of its row.
template <typename Row, size_t count>
constexpr bool rows_in_enum_order(const Row (&table)[count]) {
    for (size_t i = 0; i < count; ++i) {
        // For example, if the crew_pos and crew_list rows were swapped, rows[7].packet would be
        // crew_list (value 8), not 7, and the build would fail.
        if (static_cast<size_t>(table[i].packet) != i) {
            return false;
        }
    }
    return true;
}
static_assert(rows_in_enum_order(rows), "packet_table rows follow server_packet");
static_assert(rows_in_enum_order(client_rows), "client packet rows follow client_packet");

}  // namespace

packet_table_view packet_table() {
    // The count comes from the array's own size, so adding a row needs no other edit here.
    return {rows, static_cast<int>(sizeof rows / sizeof rows[0])};
}

const packet_row* find_packet_row(const char* name) {
    // A linear scan that returns the first row whose name matches under rpc_token_equal, the
    // comparison the channel uses; read_session_recording adds an exact string check after it.
    for (const packet_row& entry : packet_table()) {
        if (rpc_token_equal(entry.name, name)) {
            return &entry;
        }
    }
    return nullptr;
}

const packet_row& packet_row_of(server_packet packet) {
    // Indexes directly; the static_asserts guarantee that each enum value's index holds that
    // value's row.
    return rows[static_cast<size_t>(packet)];
}

const char* packet_name(server_packet packet) {
    return packet_row_of(packet).name;
}

client_packet_table_view client_packet_table() {
    return {client_rows, static_cast<int>(sizeof client_rows / sizeof client_rows[0])};
}

const client_packet_row* find_client_packet_row(const char* name) {
    for (const client_packet_row& entry : client_packet_table()) {
        if (rpc_token_equal(entry.name, name)) {
            return &entry;
        }
    }
    return nullptr;
}

const client_packet_row& packet_row_of(client_packet packet) {
    return client_rows[static_cast<size_t>(packet)];
}

const char* packet_name(client_packet packet) {
    return packet_row_of(packet).name;
}

bool carries_message_type(const client_packet_row& row, const google::protobuf::MessageLite& message) {
    // Compares the message's full protobuf type name with the name the row records for its
    // payload.
    return velk_rpc_type_name(message) == row.message_type();
}

bool carries_message_type(const packet_row& row, const google::protobuf::MessageLite& message) {
    return velk_rpc_type_name(message) == row.message_type();
}

int register_packet_table(velk_server_rpc_socket& socket, const packet_sinks& sinks) {
    int registered = 0;
    for (const packet_row& entry : packet_table()) {
        // Shell rows use the shell lookup; every other row uses the game lookup.
        const packet_sink_lookup& lookup = entry.group == packet_group::shell ? sinks.shell : sinks.game;
        // An empty std::function tests false, so a group without a receiver gets no handlers.
        if (!lookup) {
            continue;
        }
        // Each handler gets its own copy of the group's lookup.
        velk_rpc_channel_packet_handler_base* handler = entry.make_handler(entry.name, lookup);
        // A return of 0 means the socket refused the handler and did not take it.
        if (socket.register_packet_handler(handler) == 0) {
            delete handler;  // refused handlers stay ours
            continue;
        }
        ++registered;
    }
    return registered;
}
