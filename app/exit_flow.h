// Leaving the game the wrong way can strand a character or lose a half-made one: before a disconnect
// or an exit while connected the player is asked, in a dialog chosen by the login state. The dialogs'
// answers come back here, and an exit runs down the shutdown countdown one window tick at a time.
#pragma once

#include <cstdint>

#include "app/client_session.h"
#include "app/shell_output.h"
#include "app/shell_ports.h"
#include "app/shutdown_countdown.h"

class command_processor;
class reconnect_schedule;

class exit_flow {
  public:
    exit_flow(client_session& session, shell_output& output, mw_display_port& display, mw_window_port& window,
              command_processor& commands)
        : session_(session), output_(output), display_(display), window_(window), commands_(commands) {}

    void verify_disconnect();
    void verify_program_exit();
    void menu_file_save_and_quit();
    // Starts the countdown (menu, dialog, "//quit", or "quit" while disconnected).
    void system_shutdown_handler();
    void dialog_button(exit_dialog_kind dialog, int button);
    // One window tick of the countdown: the orderly exit at 1, the forced one a tick later. While a
    // log-off that is to end the program waits for the game, it starts the countdown once the
    // connection has closed, or when the game has not closed it in time.
    void shutdown_tick();
    const shutdown_countdown& shutdown() const { return shutdown_; }
    // Told when the player closes on purpose (null: nothing to tell).
    void set_reconnect(reconnect_schedule* reconnect) { reconnect_ = reconnect; }
    bool quitting_after_logoff() const { return quit_after_logoff_; }
    // How long the game gets to log the character off before the program ends anyway.
    static constexpr int LOGOFF_WAIT_MS = 10000;

  private:
    void send_lines(const char* const* lines, int count, bool echo_last);
    // The log-off lines; with `then_quit` the program ends when the game has closed the connection.
    void log_off(const char* const* lines, bool echo_last, bool then_quit);

    client_session& session_;
    shell_output& output_;
    mw_display_port& display_;
    mw_window_port& window_;
    command_processor& commands_;
    shutdown_countdown shutdown_;
    reconnect_schedule* reconnect_ = nullptr;
    bool quit_after_logoff_ = false;
    uint64_t logoff_deadline_ms_ = 0;
};
