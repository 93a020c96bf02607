#pragma once
// One client's session: the login and character creation dialogue, then the game commands and requests of
// a player controlling a company. It is fed decoded packets and answers through a session_output, so it
// runs the same with or without sockets.
#include "server/account_store.h"
#include "server/company.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class mining_claim;

class game_hub;
class session_output;
struct password_record;
struct system_body;
class star_system;

namespace qvclient_rpc {
class interstellar_scanner_data;
class body_data_request;
class mining_surface_request;
class ship_data;
class control_context_data;
}  // namespace qvclient_rpc

class game_session {
  public:
    enum class stage {
        awaiting_version,
        ask_name,
        confirm_new_name,
        new_password,
        repeat_password,
        ship_name,
        captain_name,
        ask_password,
        playing,
        closed
    };

    // A connection that has not logged in after this long is closed.
    static constexpr uint64_t login_time_limit_ms = 300000;
    // Function-key changes a session may make in one window; more are refused (each is a file write).
    static constexpr int key_changes_per_window = 20;
    static constexpr uint64_t key_change_window_ms = 10000;

    game_session(game_hub& hub, session_output& output, std::string peer);
    ~game_session();
    game_session(const game_session&) = delete;
    game_session& operator=(const game_session&) = delete;

    void on_version_info(const std::string& version, const std::string& uuid, const std::string& protocol);
    // A "text_block": one or more typed lines, each ending with a line feed.
    void on_text_block(const std::string& text);
    // A "command" packet: one command whose answer goes back as "command_output" to tab_id, or as game
    // text when tab_id is empty.
    void on_command(const std::string& text, const std::string& tab_id);
    void on_int_scan_req(const qvclient_rpc::interstellar_scanner_data& request);
    void on_surface_req(const qvclient_rpc::body_data_request& request);
    void on_msurf_req(const qvclient_rpc::mining_surface_request& request);
    void on_set_interstellar_course(const qvclient_rpc::ship_data& request);
    void on_set_insystem_course(const qvclient_rpc::ship_data& request);
    void on_control_change(const qvclient_rpc::control_context_data& request);
    void on_disconnect();
    // Travel progress and timed events.
    void tick(uint64_t now_ms);
    void deliver_channel(const std::string& channel, const std::string& line);

    stage current_stage() const { return stage_; }
    // A password is being hashed or checked: input waits, in order, until the answer is in.
    bool waiting_for_work() const { return waiting_; }
    bool is_playing() const { return stage_ == stage::playing; }
    const std::string& character_name() const { return name_; }
    const std::string& peer() const { return peer_; }
    company& player_company() { return company_; }

  private:
    // Output of the command being handled, sent as one packet when it ends.
    void say(const std::string& text);
    void sayf(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    void flush_reply();
    void prompt(const std::string& text);
    void handle_line(const std::string& line);
    // Runs `work` on the hub's workers (at once without them), then `then` here. Input that arrives in
    // between is held and handled after `then`, in the order it came.
    void run_slow(std::function<void()> work, std::function<void()> then);
    bool hold_while_waiting(std::function<void()> input);
    void release_held_input();

    // Login and character creation (session_login.cpp).
    void send_welcome();
    void login_line(const std::string& line);
    void login_name(const std::string& line);
    void login_confirm_name(const std::string& line);
    void login_new_password(const std::string& raw);
    void login_repeat_password(const std::string& raw);
    void login_ship_name(const std::string& line);
    void login_captain_name(const std::string& line);
    void login_password(const std::string& raw);
    void password_checked(bool matches, const account_record& account);
    void ask_for_name();
    void ask_password(const char* text);
    void echo_on();
    void finish_creation();
    void store_new_company(bool hashed, const password_record& password);
    void enter_game();

    // Commands (session_commands.cpp).
    void game_command(const std::string& line);
    void cmd_look();
    void cmd_score();
    void cmd_who();
    void cmd_say(const std::string& text);
    void cmd_help(const std::string& topic);
    void cmd_quit(const std::string& argument);
    void cmd_recall();
    void cmd_break();
    void cmd_fkey(const std::string& argument);
    void run_function_key(int number);
    void walk(int slot);
    void describe_room(const crew_state& member);

    // Ships (session_ship.cpp).
    void cmd_undock();
    void cmd_dock();
    void cmd_disembark();
    void cmd_return();
    void cmd_land();
    void cmd_launch();
    void cmd_deploy();
    void cmd_stop();
    void cmd_course(const std::string& argument);
    void cmd_scan(const std::string& argument);
    void cmd_scan_mining();
    void cmd_claim_show();
    void move_spider(int dx, int dy, int dz);
    // The spider empties the cube it stands in; the block goes to the client again. Returns what it held.
    int spider_digs(const ship_state& ship, mining_claim& claim);
    bool start_interstellar_travel(ship_state& ship, double x, double y);
    bool start_body_travel(ship_state& ship, const system_body& target);
    void advance_travel(ship_state& ship, uint64_t now_ms);
    void arrive(ship_state& ship);
    void enter_system(ship_state& ship, const star_system& system);
    const star_system* system_of_ship(const ship_state& ship, const system_body** centre);
    void describe_body(const system_body& body, int number);
    void send_ship_position(const ship_state& ship);
    void send_roster();
    void send_control();
    void send_system_for(const ship_state& ship);
    void send_starport(const std::string& location);
    // The controlled ship, when a ship command may run where it is. Otherwise tells the player why not and
    // returns null: no ship; the answer of a refusal that names its location; `elsewhere` when `allowed`
    // is not empty and does not hold its location.
    struct location_refusal {
        int location;
        const char* answer;
    };
    ship_state* ship_for_command(std::initializer_list<int> allowed = {}, const char* elsewhere = nullptr,
                                 std::initializer_list<location_refusal> refusals = {});
    // The mining claim below or around the controlled ship, or null after telling the player there is none.
    const mining_claim* claim_in_range(const system_body** body);

    void timed_events(uint64_t now_ms);

    game_hub& hub_;
    session_output& output_;
    std::string peer_;
    stage stage_ = stage::awaiting_version;
    std::string name_;  // lower case once known
    std::string pending_password_;
    std::string pending_ship_name_;
    std::string captain_first_, captain_last_;
    int password_failures_ = 0;
    std::string client_uuid_;
    company company_;
    account_record account_;  // as loaded or created; saved again when the player sets a function key
    bool running_function_key_ = false;
    // Function-key changes: a few per window, and their saves off the loop, one at a time per
    // session; changes made while one is written are saved together after it (session_commands.cpp).
    void store_account();
    void submit_account_save(std::function<void(bool)> stored);
    bool account_saving_ = false, account_changed_ = false;
    // Shared by this session's save jobs: a save older than one already written is skipped, so with
    // several workers the newest keys win.
    struct account_saves {
        std::mutex lock;
        uint64_t written = 0;
    };
    std::shared_ptr<account_saves> account_saves_ = std::make_shared<account_saves>();
    uint64_t account_generation_ = 0;
    uint64_t key_window_start_ms_ = 0;
    int key_changes_in_window_ = 0;
    std::string reply_;
    bool reply_to_tab_ = false;
    std::string reply_tab_;
    std::vector<std::string> systems_sent_;
    std::vector<std::string> starports_sent_;
    uint64_t next_event_ms_ = 0;
    int event_counter_ = 0;
    uint64_t started_ms_ = 0;
    bool waiting_ = false;
    std::deque<std::function<void()>> held_input_;
    // Completions of slow work hold it weakly: a session gone meanwhile is left alone.
    std::shared_ptr<int> work_token_ = std::make_shared<int>(0);
};

// The name as shown to players: first letter upper case.
std::string display_character_name(const std::string& name);
