// The help, version, history and lag screens the client writes into the main display, and the
// in-game help that asks the server instead once the player is logged in.
#pragma once

#include "app/client_session.h"
#include "app/shell_output.h"
#include "app/shell_ports.h"

extern const char* const CLIENT_VERSION_TEXT;

class client_screens {
  public:
    client_screens(client_session& session, shell_output& output, mw_display_port& display,
                   mw_input_port& input, mw_settings_port& settings)
        : session_(session), output_(output), display_(display), input_(input), settings_(settings) {}

    void show_command_list();
    // The lines show_command_list shows (Tab completion takes the "//" words from them).
    static std::vector<std::string> command_list();
    void show_keyboard_help();
    void show_version();
    void show_history();
    void show_lag_report();
    void show_ingame_help(bool more);

  private:
    client_session& session_;
    shell_output& output_;
    mw_display_port& display_;
    mw_input_port& input_;
    mw_settings_port& settings_;
};
