// The handlers that turn the server's named text packets into calls on the main window (through
// game_connection_events). Each holds the socket it belongs to and reads the receiver from there.
#pragma once

#include "client_rpc/proto/vci_rpc_base.pb.h"
#include "client_rpc/proto/vci_rpc_socket_generic.pb.h"
#include "velk_rpc/velk_rpc_channel_handlers.h"

// Forward declarations are enough: the handlers hold only a pointer, and receiver() is defined in
// packet_handlers.cpp.
class rpc_socket;
class game_connection_events;

// Base of the five handlers. The name given to the base is the packet name the channel matches;
// the names used below are the same as those of the shell rows in packet_table.cpp.
template <typename M>
class qv_rpc_receive_handler : public velk_rpc_channel_packet_handler<M> {
public:
    // The socket pointer is only stored; this class never deletes it.
    qv_rpc_receive_handler(const char* service_name, rpc_socket* socket)
        : velk_rpc_channel_packet_handler<M>(service_name), socket_(socket) {}

protected:
    // The receiver, or null when the socket has lost its connection object.
    game_connection_events* receiver() const;

private:
    // The socket is asked for its connection at every packet rather than the connection being
    // cached, so a detach() covers later packets.
    rpc_socket* socket_;
};

class zcl_rpc_receive_text_command : public qv_rpc_receive_handler<velk_client_rpc::text_block> {
public:
    // This handler and zcl_rpc_receive_command_output share the text_block message type; they
    // differ only in the name they register and the event they call.
    explicit zcl_rpc_receive_text_command(rpc_socket* socket) : qv_rpc_receive_handler("text_block", socket) {}
    void do_packet_handler(velk_rpc_channel_interface*, const velk_frame_header&,
                           velk_client_rpc::text_block& message) override;
};

class zcl_rpc_receive_command_output : public qv_rpc_receive_handler<velk_client_rpc::text_block> {
public:
    explicit zcl_rpc_receive_command_output(rpc_socket* socket)
        : qv_rpc_receive_handler("command_output", socket) {}
    void do_packet_handler(velk_rpc_channel_interface*, const velk_frame_header&,
                           velk_client_rpc::text_block& message) override;
};

class zcl_rpc_receive_kv_pair : public qv_rpc_receive_handler<velk_client_rpc::generic_kv_event> {
public:
    // Registers under "kvp", the same name as server_packet::kvp's row.
    explicit zcl_rpc_receive_kv_pair(rpc_socket* socket) : qv_rpc_receive_handler("kvp", socket) {}
    void do_packet_handler(velk_rpc_channel_interface*, const velk_frame_header&,
                           velk_client_rpc::generic_kv_event& message) override;
};

class zcl_rpc_receive_audio_playout_data : public qv_rpc_receive_handler<velk_client_rpc::audio_playout_data> {
public:
    // Registers under "sound"; only the clip's file name is passed upward.
    explicit zcl_rpc_receive_audio_playout_data(rpc_socket* socket) : qv_rpc_receive_handler("sound", socket) {}
    void do_packet_handler(velk_rpc_channel_interface*, const velk_frame_header&,
                           velk_client_rpc::audio_playout_data& message) override;
};

class zcl_rpc_receive_channel_send_data : public qv_rpc_receive_handler<velk_client_rpc::channel_send_data> {
public:
    // Registers under "channelsend", the same spelling as its packet-table row.
    explicit zcl_rpc_receive_channel_send_data(rpc_socket* socket)
        : qv_rpc_receive_handler("channelsend", socket) {}
    void do_packet_handler(velk_rpc_channel_interface*, const velk_frame_header&,
                           velk_client_rpc::channel_send_data& message) override;
};
