/*
 * Forwards the server's named text packets to the main window's game_connection_events, turning
 * protobuf fields into plain pointers and lengths. Each handler calls receiver() when a packet
 * arrives, which goes from the socket to its game_connection and then to its events, so a packet
 * that arrives after the socket's detach() is dropped. The explicit instantiations let the
 * template's receiver() be defined here while the header only declares it.
 */
#include "client_rpc/packet_handlers.h"

#include "client_rpc/game_connection.h"
#include "client_rpc/rpc_socket.h"
#include "foundation/log.h"

template <typename M>
game_connection_events* qv_rpc_receive_handler<M>::receiver() const {
    // connection() is null once rpc_socket::detach() has run; that case yields a null receiver.
    game_connection* connection = socket_->connection();
    return connection != nullptr ? connection->events() : nullptr;
}

// One instantiation per message type used by a handler below; a handler for another message type
// needs its own line here or receiver() will not link.
template class qv_rpc_receive_handler<velk_client_rpc::text_block>;
template class qv_rpc_receive_handler<velk_client_rpc::generic_kv_event>;
template class qv_rpc_receive_handler<velk_client_rpc::audio_playout_data>;
template class qv_rpc_receive_handler<velk_client_rpc::channel_send_data>;

void zcl_rpc_receive_text_command::do_packet_handler(velk_rpc_channel_interface*, const velk_frame_header&,
                                                     velk_client_rpc::text_block& message) {
    if (game_connection_events* events = receiver()) {
        const std::string& text = message.text();
        // The text is passed as bytes with an explicit length, so embedded zero bytes reach the
        // receiver; the pointer points into message and is only valid during the call.
        events->text_block(reinterpret_cast<const unsigned char*>(text.data()), text.size());
    }
}

void zcl_rpc_receive_command_output::do_packet_handler(velk_rpc_channel_interface*, const velk_frame_header&,
                                                       velk_client_rpc::text_block& message) {
    if (game_connection_events* events = receiver()) {
        // extra_info() goes out as the tab id; both pointers point into message and last only for
        // this call.
        events->command_output(message.extra_info().c_str(), message.text().data(), message.text().size());
    }
}

void zcl_rpc_receive_kv_pair::do_packet_handler(velk_rpc_channel_interface*, const velk_frame_header&,
                                                velk_client_rpc::generic_kv_event& message) {
    // An empty key is rejected before the receiver is looked up, so this is logged even when
    // nothing would receive it.
    if (message.key().empty()) {
        if (log_level >= 1) {
            log_printf("zcl_rpc_receive_kv_pair::do_packet_handler() - got null key?  Ignoring.\n");
        }
        return;
    }
    if (game_connection_events* events = receiver()) {
        // An empty value becomes null, as kv_pair's contract states; value_int is passed in both
        // cases.
        const char* value = message.kvalue().empty() ? nullptr : message.kvalue().c_str();
        events->kv_pair(message.key().c_str(), value, message.kvalue_int());
    }
}

void zcl_rpc_receive_audio_playout_data::do_packet_handler(velk_rpc_channel_interface*, const velk_frame_header&,
                                                           velk_client_rpc::audio_playout_data& message) {
    if (game_connection_events* events = receiver()) {
        events->sound(message.short_clip_filename().c_str());
    }
}

void zcl_rpc_receive_channel_send_data::do_packet_handler(velk_rpc_channel_interface*, const velk_frame_header&,
                                                          velk_client_rpc::channel_send_data& message) {
    if (game_connection_events* events = receiver()) {
        events->channel_send(message.channel_name().c_str(), message.sent_message().c_str());
    }
}
