// The scripting core of the player's character, plugged into the shell: it sends through the
// session's game link, echoes into the main display, plays sounds through the sound player, reads the
// game model, and is handed typed lines, received lines, the window tick, key presses and the
// connection's events. Speaking goes to the speech output once the player has turned speech on. It
// also keeps the words for Tab completion.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/client_session.h"
#include "app/received_line_stage.h"
#include "app/shell_ports.h"
#include "displays/status_bar_text.h"
#include "game/game_model.h"
#include "scripting/capture_tab_list.h"
#include "scripting/game_model_read_adapter.h"
#include "scripting/script_commands.h"
#include "scripting/script_port.h"
#include "scripting/scripting_core.h"
#include "scripting/tab_completion.h"

class desktop_notices;
class speech_wiring;

class scripting_wiring : private script_port, public received_line_triggers {
  public:
    scripting_wiring(client_session& session, const velk_mw_ports& ports, game_model& model);
    ~scripting_wiring() override;
    scripting_wiring(const scripting_wiring&) = delete;
    scripting_wiring& operator=(const scripting_wiring&) = delete;

    scripting_core& core() { return *core_; }
    // Where speak() goes (null: nowhere); what it says is the scripts' "speech_said" event.
    void set_speech(speech_wiring* speech);
    // Where triggers' and scripts' notices go (null: nowhere).
    void set_notices(desktop_notices* notices) { notices_ = notices; }
    // Told when the scripts' status lines change (the window shows them anew); null: nobody.
    void set_status_listener(std::function<void()> listener) { status_listener_ = std::move(listener); }
    // The scripts' status lines as the status bar shows them.
    std::vector<status_extra_line> status_lines_shown() const;

    // A typed "//" line that is one of the scripting words: runs it and shows the answer. False when
    // the word is not ours.
    bool run_command(const std::string& line);
    static std::vector<std::string> help_lines() { return script_commands::help_lines(); }
    // A typed line for the game: aliases expanded, each resulting command sent.
    void send_typed(const std::string& line);

    // received_line_triggers: the received lines, cut by the line stage.
    bool triggers_active() const override;
    bool line_through_triggers(std::string_view line, bool unshown, std::string* coloured) override;
    void lines_passed(std::string_view start, std::string_view lines) override;
    void prompt_through_triggers(std::string_view prompt) override;
    void tick(uint64_t now_ms) { core_->tick(now_ms); }
    // True when the key ("F5", "Ctrl+K", "KP_5") is bound; its binding has run.
    bool key_pressed(const std::string& key);
    // Tab in the input line: the line with its last word completed from recent game text and the
    // typed history; Tab again cycles. A masked line (a password) is left alone.
    std::string complete_line(const std::string& line);

    void connected();
    void disconnected();
    // The scripts' events for what the game sends beside its text, and the window's focus.
    void channel_line(const std::string& channel, const std::string& text);
    void sound_played(const std::string& name);
    void focus_changed(bool active);
    // qv.store saved (at the disconnect and at the exit); a refusal is one line to the player.
    void save_store();
    // The server's "login": the character's automation file and scripts are loaded, and the capture
    // tabs the character made before are there again (empty until a line comes).
    void logged_in(const std::string& name);

    // A dry run (a replayed session): what the triggers, watches, timers, keys and scripts would send
    // is shown as a line, "Would send: look", and not sent.
    void set_dry_run(bool on) { dry_run_ = on; }
    bool dry_run() const { return dry_run_; }

    // The game model's changes pass through the scripts' events on their way to `next`.
    game_model_listener* wrap_listener(game_model_listener* next);

  private:
    // script_port
    void send(const std::string& command) override;
    void echo(const std::string& text, uint32_t rgb) override;
    void play_sound(const std::string& name) override;
    void speak(const std::string& text) override;
    void echo_to(const std::string& tab, const std::string& text, bool speak) override;
    void speak_urgent(const std::string& text) override;
    void notify(const std::string& text) override;
    void status_lines_changed() override;

    client_session& session_;
    velk_mw_ports ports_;
    game_model& model_;
    game_model_read_adapter reader_;
    std::unique_ptr<scripting_core> core_;
    script_commands commands_;
    std::unique_ptr<scripting_model_listener> listener_;
    void keep_for_completion(std::string_view start, std::string_view lines);
    void pass_lines_to_completion();

    speech_wiring* speech_ = nullptr;
    bool dry_run_ = false;
    desktop_notices* notices_ = nullptr;
    std::function<void()> status_listener_;
    // The character's capture tabs, made again at the log-in and saved when one is new.
    capture_tab_list capture_tabs_;
    std::string capture_tabs_path_;
    void reopen_capture_tabs(const std::string& path);
    tab_completion completion_;
    const std::string* line_in_triggers_ = nullptr;  // the plain text of the line the triggers see
    bool line_left_to_game_text_ = false;  // a trigger spoke that line: game text will say it

    // Received lines (raw, each ending in a line feed) not yet given to Tab completion.
    std::string unread_lines_;
};
