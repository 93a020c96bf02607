// Where the packets the game server sends end up: one method per packet of the packet table
// (client_rpc/packet_table.cpp), each taking the parsed message. A receiver overrides the packets it
// cares about; the rest do nothing. The desktop client's shell takes the text packets, its game model
// the game packets; qvtalk and the load tool take everything through game_client_link.
#pragma once

#include "client_rpc/proto/qvclient_body_messages.pb.h"
#include "client_rpc/proto/qvclient_gl_messages.pb.h"
#include "client_rpc/proto/qvclient_mining_messages.pb.h"
#include "client_rpc/proto/qvclient_rpc_messages.pb.h"
#include "client_rpc/proto/vci_rpc_base.pb.h"
#include "client_rpc/proto/vci_rpc_socket_generic.pb.h"

class packet_sink {
  public:
    virtual ~packet_sink() = default;

    // Every packet, after its own method: its name on the wire and the parsed message.
    virtual void packet_handled(const char* name, const google::protobuf::MessageLite& message) {}

    // Text and events for the shell.
    virtual void text_block(const velk_client_rpc::text_block& message) {}
    virtual void command_output(const velk_client_rpc::text_block& message) {}
    virtual void kv_pair(const velk_client_rpc::generic_kv_event& message) {}
    virtual void sound(const velk_client_rpc::audio_playout_data& message) {}
    virtual void channel_send(const velk_client_rpc::channel_send_data& message) {}

    // Game data for the model.
    virtual void ship_list(const qvclient_rpc::ship_data_list& message) {}
    virtual void ship_position(const qvclient_rpc::ship_data& message) {}
    virtual void crew_list(const qvclient_rpc::crewmember_data_list& message) {}
    virtual void crew_position(const qvclient_rpc::crewmember_data& message) {}
    virtual void control_change(const qvclient_rpc::control_context_data& message) {}
    virtual void interstellar_scan(const qvclient_rpc::interstellar_scanner_data& message) {}
    virtual void flux_data(const qvclient_rpc::interstellar_flux_data& message) {}
    virtual void star_system(const qvclient_rpc::system_scanner_body_data& message) {}
    virtual void planet_mesh(const qvclient_rpc::gl_mesh& message) {}
    virtual void planet_surface(const qvclient_rpc::planet_surface_data& message) {}
    virtual void mining_blocks(const qvclient_rpc::mining_surface_data& message) {}
    virtual void mining_claim_reset(const qvclient_rpc::mining_surface_block_data& message) {}
    virtual void starport(const qvclient_rpc::starport_data& message) {}
    virtual void starport_clear(const qvclient_rpc::starport_data& message) {}
};
