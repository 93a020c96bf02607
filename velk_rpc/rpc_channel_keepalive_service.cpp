/*
 * Answers the peer's "rpc/ping" requests with the latency that the owning channel interface has
 * measured.
 */
#include "velk_rpc/rpc_channel_keepalive_service.h"

#include "velk_rpc/velk_rpc_channel_interface.h"

void rpc_channel_keepalive_service::serve(velk_rpc_channel_interface*, const velk_frame_header&,
                                          const velk_server_rpc::keepalive_info&,
                                          velk_server_rpc::keepalive_info& response, int*, std::string*) {
    // The request's content is not read. The value comes from the interface given at construction,
    // not from the interface parameter.
    response.set_latency_ms(interface_->observed_latency_ms());
}
