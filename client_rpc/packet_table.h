// The one table of the packets the game server sends: packet name, message type and the packet_sink
// method each calls. The desktop client, qvtalk, the load tool and the tests register their handlers
// from it, so a new server packet is one row in packet_table.cpp plus one packet_sink method.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

class packet_sink;
class velk_rpc_channel_packet_handler_base;
class velk_server_rpc_socket;

// Who receives a packet: the shell (text, events, sounds, chat) or the game model.
enum class packet_group { shell, game };

// The receiver of a group, asked at every packet; null drops the packet (the owner has gone).
using packet_sink_lookup = std::function<packet_sink*()>;

struct packet_row {
    const char* name;  // the packet name on the wire
    packet_group group;
    const std::string& (*message_type)();  // the full protobuf type name the payload must carry
    velk_rpc_channel_packet_handler_base* (*make_handler)(const char* name, packet_sink_lookup lookup);
    // Parses a payload of this row's message type and calls the row's sink method (no packet_handled);
    // false when the bytes do not parse. For payloads that arrive outside a channel (qvtalk's model,
    // fuzz targets).
    bool (*deliver)(const void* bytes, size_t size, packet_sink& sink);
};

struct packet_table_view {
    const packet_row* rows;
    int count;
    const packet_row* begin() const { return rows; }
    const packet_row* end() const { return rows + count; }
};

packet_table_view packet_table();
// The row of a packet name (compared as the channel interface compares names), or null.
const packet_row* find_packet_row(const char* name);

// Registers a handler for every row whose group has a lookup; a group left empty stays unregistered
// (its packets are reported as unknown by the channel interface). Returns how many were registered.
struct packet_sinks {
    packet_sink_lookup shell;
    packet_sink_lookup game;
};
int register_packet_table(velk_server_rpc_socket& socket, const packet_sinks& sinks);
