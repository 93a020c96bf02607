// The main window's state and logic without the toolkit. It owns what must exist before the windows
// and after them (the session with its login state, the game connection; the game state joins them)
// and the shell's parts, each its own class: the command processor with its screens, the server-event
// router, the exit flow, the shell's output and the soundpack status line. velk_mw owns one and
// adapts it to the windows through the ports.
#pragma once

#include <memory>
#include <string>

#include "app/client_screens.h"
#include "app/client_session.h"
#include "app/command_history_keeper.h"
#include "app/command_processor.h"
#include "app/command_processor_answers.h"
#include "app/desktop_notices.h"
#include "app/exit_flow.h"
#include "app/game_changes.h"
#include "app/game_speech.h"
#include "app/game_state.h"
#include "app/placed_sounds.h"
#include "app/reconnect_schedule.h"
#include "app/scripting_wiring.h"
#include "app/server_event_router.h"
#include "app/session_replay.h"
#include "app/shell_output.h"
#include "app/shell_ports.h"
#include "app/soundpack_status_line.h"
#include "app/speech_wiring.h"
#include "displays/spoken_scanner.h"

class character_config;
class game_connection;

class velk_mw_core {
  public:
    explicit velk_mw_core(const velk_mw_ports& ports);
    // `speech_engine` null: the user's speech-dispatcher (tests hand in a stand-in).
    velk_mw_core(const velk_mw_ports& ports, std::unique_ptr<speech_engine> speech_engine,
                 threaded_speech_output::timing speech_limits = {});
    ~velk_mw_core();
    velk_mw_core(const velk_mw_core&) = delete;
    velk_mw_core& operator=(const velk_mw_core&) = delete;

    client_session& session() { return session_; }
    const client_session& session() const { return session_; }
    shell_output& output() { return output_; }
    command_processor& commands() { return commands_; }
    client_screens& screens() { return commands_.screens(); }
    server_event_router& router() { return router_; }
    exit_flow& exits() { return exits_; }
    soundpack_status_line& soundpack_status() { return soundpack_status_; }
    // Speech output for the player; off until the setting turns it on.
    speech_wiring& speech() { return speech_; }
    // The game model with its packet entry points; lives as long as the core, across connections.
    game_state& game() { return game_; }
    // The game half's changes spoken, and its status lines and action buttons on request.
    game_speech& game_speech_output() { return game_speech_; }
    // What is around the controlled ship, as a list for the ear; made again on every model change.
    spoken_scanner& scanner() { return scanner_; }
    // "What changed?" since the key's last press; the thresholds announce themselves as alerts.
    game_change_summary& changes() { return changes_; }
    // The fuel level and switch of the alerts.
    game_thresholds& thresholds() { return thresholds_; }
    // Soundpack sounds placed where their cause is (the sound player asks it for each sound).
    placed_sounds& sound_placement() { return placed_sounds_; }
    // The character's speech settings, alert level and sound placement, with speech switched
    // `enabled` (turning it on again reconnects, also after a failure).
    void apply_ear_settings(const character_config& config, bool enabled);
    // The character's aliases, triggers, timers, keys and scripts.
    scripting_wiring& scripting() { return scripting_; }
    // The character's typed commands, kept across restarts.
    command_history_keeper& history() { return history_; }
    // Desktop notices while the window is in the background (triggers, scripts, the game's bell).
    desktop_notices& notices() { return notices_; }

    // The connection to the game server, reporting to the router; it becomes the session's link.
    void open_game_connection(const std::string& host, int default_port);
    // Closes and forgets the connection (its late reports go nowhere); the session has no link after.
    void drop_game_connection();
    game_connection* connection() { return connection_.get(); }

    // Plays a recording instead of connecting (session_replay.h): the connection is replaced by one
    // that never connects and is fed the recording at the window's ticks. False with `error` (the
    // file named) when the recording cannot be read; nothing changes then.
    bool start_replay(const replay_request& request, std::string* error);
    session_replay* replay() { return replay_.get(); }

    // Reconnecting after a lost connection (its switch is set by whoever owns the setting).
    reconnect_schedule& reconnect() { return reconnect_; }

    // The toolkit-free chores of one window tick, after the main loop pass: the shell's output, a
    // due reconnect attempt and the scripts' due timers.
    void tick_chores();

  private:
    // The shell's display for every part: it keeps a copy of the client's own answers for speech.
    answer_recording_display answers_;
    desktop_notices notices_;
    velk_mw_ports ports_;
    client_session session_;
    reconnect_schedule reconnect_;
    shell_output output_;
    // Before the parts that tell it what they show, so it outlives them.
    speech_wiring speech_;
    server_event_router router_;
    exit_flow exits_;
    command_processor commands_;
    soundpack_status_line soundpack_status_;
    game_state game_;
    game_speech game_speech_;
    spoken_scanner scanner_;
    game_change_summary changes_;
    game_thresholds thresholds_;
    placed_sounds placed_sounds_{scanner_};
    scripting_wiring scripting_;
    command_history_keeper history_;
    std::unique_ptr<game_connection> connection_;
    std::unique_ptr<session_replay> replay_;
};
