// The game connection's RPC socket: reports connection progress to its game_connection, counts
// missed keepalives (two are tolerated, the third ends the connection), and hands the close
// notification on with the message to show.
#pragma once

#include <cstdint>

#include "velk_rpc/velk_server_rpc_socket.h"

class game_connection;

class rpc_socket : public velk_server_rpc_socket {
  public:
    static constexpr uint32_t KEEPALIVE_FAILURE_LIMIT = 3;

    rpc_socket(game_connection* connection, const vrk* own_key);

    void start_connection_success() override;
    void start_connection_failed(const char* reason) override;
    void keepalive_result(bool failed, int observed, int observed_average, int peer,
                          int peer_average) override;
    void do_delayed_close(const char* reason) override;
    void do_transport_failed_close(const char* reason) override;

    game_connection* connection() const { return connection_; }
    uint32_t keepalive_failures() const { return keepalive_failures_; }
    // The owner is gone (the connection forgot this socket); no more notifications go up.
    void detach() { connection_ = nullptr; }

  private:
    void notify_closed();

    game_connection* connection_;
    uint32_t keepalive_failures_ = 0;
    const char* close_message_ = nullptr;
};
