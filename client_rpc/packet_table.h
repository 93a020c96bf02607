// The packet tables, one per direction. The packets the game server sends: packet name, message type
// and the packet_sink method each calls; the desktop client, qvtalk, the load tool and the tests register
// their handlers from it, and qvserver sends by its rows. So a new server packet is one row in
// packet_table.cpp, one server_packet value and one packet_sink method. The packets the client sends:
// name and message type; the client's connections send by its rows and qvserver registers its handlers
// from it.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace google::protobuf {
class MessageLite;
}
class packet_sink;
class velk_rpc_channel_packet_handler_base;
class velk_server_rpc_socket;

// Who receives a packet: the shell (text, events, sounds, chat) or the game model.
enum class packet_group { shell, game };

// The packets the game server sends, in the order of packet_table()'s rows.
enum class server_packet {
    text_block,
    command_output,
    kvp,
    sound,
    channelsend,
    ship_list,
    ship_pos,
    crew_pos,
    crew_list,
    control_change,
    int_scan_data,
    flux_data,
    star_system_data,
    planet_gl_mesh,
    planet_surface_data,
    mblock_data,
    mclaim_reset,
    starport_data,
    starport_clear,
};

// The packets the client sends to the game server, in the order of client_packet_table()'s rows.
enum class client_packet {
    versioninfo,
    text_block,
    command,
    surface_req,
    msurf_req,
    int_scan_req,
    set_interstellar_course,
    set_insystem_course,
    control_change,
};

// The receiver of a group, asked at every packet; null drops the packet (the owner has gone).
using packet_sink_lookup = std::function<packet_sink*()>;

struct packet_row {
    server_packet packet;
    const char* name;  // the packet name on the wire
    packet_group group;
    const std::string& (*message_type)();  // the full protobuf type name the payload must carry
    velk_rpc_channel_packet_handler_base* (*make_handler)(const char* name, packet_sink_lookup lookup);
    // Parses a payload of this row's message type and calls the row's sink method (no packet_handled);
    // false when the bytes do not parse. For payloads that arrive outside a channel (qvtalk's model,
    // fuzz targets).
    bool (*deliver)(const void* bytes, size_t size, packet_sink& sink);
};

struct client_packet_row {
    client_packet packet;
    const char* name;                      // the packet name on the wire
    const std::string& (*message_type)();  // the full protobuf type name the payload must carry
};

template <typename Row>
struct table_view {
    const Row* rows;
    int count;
    const Row* begin() const { return rows; }
    const Row* end() const { return rows + count; }
};
using packet_table_view = table_view<packet_row>;
using client_packet_table_view = table_view<client_packet_row>;

packet_table_view packet_table();
// The row of a packet name (compared as the channel interface compares names), or null.
const packet_row* find_packet_row(const char* name);
const packet_row& packet_row_of(server_packet packet);
const char* packet_name(server_packet packet);

client_packet_table_view client_packet_table();
const client_packet_row* find_client_packet_row(const char* name);
const client_packet_row& packet_row_of(client_packet packet);
const char* packet_name(client_packet packet);
// Whether message is of the row's message type; sending another would reach a handler that cannot parse it.
bool carries_message_type(const client_packet_row& row, const google::protobuf::MessageLite& message);
bool carries_message_type(const packet_row& row, const google::protobuf::MessageLite& message);

// Registers a handler for every row whose group has a lookup; a group left empty stays unregistered
// (its packets are reported as unknown by the channel interface). Returns how many were registered.
struct packet_sinks {
    packet_sink_lookup shell;
    packet_sink_lookup game;
};
int register_packet_table(velk_server_rpc_socket& socket, const packet_sinks& sinks);
