// The "rpc/ping" transaction handler every channel interface registers: answers the peer's pings
// with this side's latest measured ping time.
#pragma once

#include "velk_rpc/proto/velk_rpc_keepalive.pb.h"
#include "velk_rpc/velk_rpc_channel_handlers.h"

class rpc_channel_keepalive_service
    : public velk_rpc_channel_transaction_handler<velk_server_rpc::keepalive_info,
                                                  velk_server_rpc::keepalive_info> {
  public:
    static constexpr const char* service = "rpc/ping";
    explicit rpc_channel_keepalive_service(velk_rpc_channel_interface* interface)
        : velk_rpc_channel_transaction_handler(service), interface_(interface) {}
    void serve(velk_rpc_channel_interface* interface, const velk_frame_header& header,
               const velk_server_rpc::keepalive_info& request, velk_server_rpc::keepalive_info& response,
               int* out_error_code, std::string* out_error_text) override;

  private:
    velk_rpc_channel_interface* interface_;
};
