// What the game connection reports, routed to the shell: the connection's progress and end, game text
// through the received-text scanner into the main display, command output, key/value events (login,
// events, the installation id, configuration commands), sounds and channel lines.
#pragma once

#include "app/answer_text.h"
#include "app/client_session.h"
#include "app/received_line_stage.h"
#include "app/received_text_scanner.h"
#include "app/shell_output.h"
#include "app/shell_ports.h"
#include "client_rpc/game_events.h"

#include <functional>

class reconnect_schedule;
class speech_policy;
class scripting_wiring;
class command_history_keeper;
class desktop_notices;

class server_event_router : public game_connection_events, private received_text_sink {
  public:
    server_event_router(client_session& session, shell_output& output, const velk_mw_ports& ports)
        : session_(session), output_(output), ports_(ports), lines_(*ports.display) {}

    void process_rx_kv_pair(const char* key, const char* value);
    void config_cmd_process(const char* command);
    const received_text_scanner& text_scanner() const { return scanner_; }
    // Where the game text's lines are cut and handed on; the window tick ticks it.
    received_line_stage& line_stage() { return lines_; }
    // The last command output shown in the game tab's panel, for the review cursor.
    const answer_text& answer() const { return answer_; }
    // Runs at the end of every disconnected report: the game model is cleared and its displays reset.
    void set_disconnect_clear(std::function<void()> clear) { disconnect_clear_ = std::move(clear); }
    // Told of every lost and every authenticated connection (null: nothing to tell).
    void set_reconnect(reconnect_schedule* reconnect) { reconnect_ = reconnect; }
    // Told the game text's lines as shown, command output, the echo switch and channel lines (null:
    // none).
    void set_speech(speech_policy* speech);
    // Told of received lines, the login and the connection's start and end (null: nothing to tell).
    void set_scripting(scripting_wiring* scripting);
    // Told of the login, the log-off and the disconnect, to load and save the typed commands (null:
    // nothing to tell).
    void set_history(command_history_keeper* history) { history_ = history; }
    // Where the game's bell raises a desktop notice when the character asks for one (null: nowhere).
    void set_notices(desktop_notices* notices) { notices_ = notices; }

    // game_connection_events
    void connection_starting() override;
    void connection_status(int code) override;
    void connection_closed(const char* message) override;
    void connection_start_failed(const char* message) override;
    void keepalive_warning(const char* text) override;
    void text_block(const unsigned char* bytes, size_t length) override;
    void command_output(const char* tab_id, const char* text, size_t length) override;
    void kv_pair(const char* key, const char* value, int value_int) override;
    void sound(const char* name) override;
    void channel_send(const char* channel, const char* text) override;
    const char* client_uuid() override;

  private:
    // received_text_sink
    void text_bytes(const char* bytes, size_t length) override;
    void bell() override;
    void echo_off() override;
    void echo_on() override;
    void prompt_mark() override { lines_.prompt_mark(); }

    void process_event(const char* value);
    void login(const char* value);
    void disconnected_report(const char* message);

    client_session& session_;
    shell_output& output_;
    velk_mw_ports ports_;
    received_text_scanner scanner_;
    received_line_stage lines_;
    answer_text answer_;
    bool display_received_ = false;
    bool attempt_failed_ = false;  // the running attempt reported a failed connect
    std::function<void()> disconnect_clear_;
    reconnect_schedule* reconnect_ = nullptr;
    speech_policy* speech_ = nullptr;
    scripting_wiring* scripting_ = nullptr;
    command_history_keeper* history_ = nullptr;
    desktop_notices* notices_ = nullptr;
};
