// The main window's state and logic without the toolkit: the command processor, the server event
// dispatch, the received-text stream, the connection reports, the exit and disconnect decisions and the
// shutdown countdown. velk_mw owns one and adapts it to the windows through the ports.
#pragma once

#include <string>

#include "app/endpoints.h"
#include "app/received_text_scanner.h"
#include "app/shell_ports.h"
#include "app/shutdown_countdown.h"
#include "client_rpc/game_events.h"
#include "updater/soundpack_update_status.h"

constexpr int LOGIN_STATE_NONE = 0;
constexpr int LOGIN_STATE_CREATING = 1;
constexpr int LOGIN_STATE_PLAYING = 2;
constexpr int LOGIN_STATE_LOGGED_OFF = 3;

extern const char* const CLIENT_VERSION_TEXT;

struct velk_mw_ports {
    mw_display_port* display = nullptr;
    mw_channel_port* channels = nullptr;
    mw_input_port* input = nullptr;
    mw_window_port* window = nullptr;
    mw_settings_port* settings = nullptr;
    sound_player_port* sound = nullptr;  // null: sounds are logged and not played
};

class velk_mw_core : public game_connection_events, private received_text_sink {
  public:
    static constexpr size_t URL_MAX = 1023;

    explicit velk_mw_core(const velk_mw_ports& ports);

    void set_link(game_link* link) { link_ = link; }
    game_link* link() const { return link_; }
    bool connected() const { return link_ != nullptr && link_->is_connected(); }

    // Commands (the input line's Enter, menu items, dialog buttons).
    void process_input_line(const char* line, bool echo);
    bool keypad_walk(int code, bool repeating);

    // Output helpers shared by the screens.
    void begin_output();
    void append_output(const char* text);
    void show_notice(const char* text);
    void framing_line();
    void queue_local_text(const char* text);
    void open_url(const char* url);
    // A web page of the Help menu (or the logo, id 59); its notice follows once the browser started.
    void open_web_page(int menu_id, const client_endpoints& endpoints);

    // Screens.
    void show_command_list();
    void show_keyboard_help();
    void show_version();
    void show_history();
    void show_lag_report();
    void show_debug_status();
    void show_ingame_help(bool more);
    void menu_connect();
    void clear_scrollback();

    // Server events.
    void process_rx_kv_pair(const char* key, const char* value);
    void config_cmd_process(const char* command);

    // Exit and disconnect.
    void verify_disconnect();
    void verify_program_exit();
    void menu_file_save_and_quit();
    void system_shutdown_handler();
    void dialog_button(exit_dialog_kind dialog, int button);

    // The soundpack updater's news as one short line in the main display: a run that fetches files,
    // its outcome, a failure (the same failure again stays quiet); nothing for an up-to-date run.
    void show_soundpack_status(const soundpack_update_status& status);

    // The toolkit-free chores of one window tick, after the main loop pass.
    void tick_chores();
    void shutdown_tick();

    int login_state() const { return login_state_; }
    void set_login_state(int state) { login_state_ = state; }
    const shutdown_countdown& shutdown() const { return shutdown_; }
    const received_text_scanner& text_scanner() const { return scanner_; }
    bool local_output_pending() const { return local_output_pending_; }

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

    void echo_line(const char* line);
    bool dispatch_client_command(const char* line);
    void debug_level_command(const char* argument);
    void debug_filename_command(const char* argument);
    void colorflash_command(const char* argument);
    void process_event(const char* value);
    void login(const char* value);
    void disconnected_report(const char* message);
    void send_lines(const char* const* lines, int count, bool echo_last);
    void bright(const char* text);
    void white(const char* text);

    velk_mw_ports ports_;
    game_link* link_ = nullptr;
    int login_state_ = LOGIN_STATE_NONE;
    shutdown_countdown shutdown_;
    received_text_scanner scanner_;
    bool display_received_ = false;
    std::string local_output_;
    bool local_output_pending_ = false;
    bool url_request_ = false;
    std::string url_text_;
    std::string url_notice_;
    std::string soundpack_failure_shown_;
    bool soundpack_failure_known_ = false;
};
