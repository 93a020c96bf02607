/*
 * Builds the window's toolkit-free core and wires its parts to one another, then drives it:
 * tick_chores runs once per window tick, while open_game_connection, start_replay and
 * drop_game_connection replace or remove the one connection. A replay uses a connection that the
 * session never links to, so nothing is sent and no reconnect is tried. The destructor ends the
 * replay before the connection it was built over.
 */
#include "app/velk_mw_core.h"

#include "client_rpc/game_connection.h"
#include "config/character_config.h"
#include "foundation/clock.h"

velk_mw_core::velk_mw_core(const velk_mw_ports& ports) : velk_mw_core(ports, nullptr) {}

// The parts receive ports_, a copy whose display is answers_; answers_ itself wraps the caller's
// display, so every part's output passes the answer recorder first.
velk_mw_core::velk_mw_core(const velk_mw_ports& ports, std::unique_ptr<speech_engine> speech_engine,
                           threaded_speech_output::timing speech_limits)
    : answers_(*ports.display),
      ports_([&] {
          velk_mw_ports own = ports;
          own.display = &answers_;
          return own;
      }()),
      output_(*ports_.display, *ports_.window),
      speech_(output_, std::move(speech_engine), speech_limits),
      router_(session_, output_, ports_),
      exits_(session_, output_, *ports_.display, *ports_.window, commands_),
      commands_(session_, output_, ports_, exits_, router_),
      soundpack_status_(output_),
      game_(session_, [this] { return connection_.get(); }),
      game_speech_(game_.model(), speech_.policy()),
      scanner_(game_.model(), &game_),
      changes_(game_.model(), &scanner_),
      thresholds_(game_.model(), &scanner_,
                  [this](const std::string& text) { speech_.policy().alert(text); }),
      scripting_(session_, ports_, game_.model()),
      history_(*ports_.input, [this](const std::string& line) { output_.show_notice(line.c_str()); }) {
    // The parts refer to one another in circles, so these links are set after all of them are
    // built.
    commands_.set_answers(&answers_);
    router_.set_disconnect_clear([this] { game_.disconnect_clear(); });
    router_.set_reconnect(&reconnect_);
    commands_.set_reconnect(&reconnect_);
    exits_.set_reconnect(&reconnect_);
    output_.set_speech(&speech_.policy());
    router_.set_speech(&speech_.policy());
    commands_.set_speech(&speech_.policy());
    game_.add_listener(&game_speech_);
    game_.add_listener(&scanner_);
    game_.add_listener(&thresholds_);  // after the scanner, whose list it reads
    commands_.set_scripting(&scripting_);
    scripting_.set_speech(&speech_);
    router_.set_scripting(&scripting_);
    router_.set_notices(&notices_);
    scripting_.set_notices(&notices_);
    // The spoken status also carries the scripts' own status words.
    game_speech_.set_extra_status([this] { return scripting_.core().status.spoken(); });
    router_.set_history(&history_);
}

// The threshold settings are read, changed and written back, so that fields other than the fuel
// level stay as they were.
void velk_mw_core::apply_ear_settings(const character_config& config, bool enabled) {
    speech_settings settings = speech_settings_of(config);
    settings.enabled = enabled;
    speech_.apply(settings);
    game_thresholds_settings alerts = thresholds_.settings();
    alerts.fuel_below = config.fuel_alert_level;
    thresholds_.set_settings(alerts);
    placed_sounds_.set_enabled(config.place_sounds != 0);
}

void velk_mw_core::tick_chores() {
    output_.tick_chores();
    // take_due_attempt is asked first, so a due attempt is used up even when there is no link or
    // the session is already connected.
    if (reconnect_.take_due_attempt(get_time_ms()) && session_.link() != nullptr && !session_.connected()) {
        session_.link()->reconnect();
    }
    if (replay_ != nullptr)
        replay_->tick(get_time_ms());
    scripting_.tick(get_time_ms());
    history_.tick(get_time_ms());
}

// The replay was made over *connection_, so it ends before the connection is dropped.
velk_mw_core::~velk_mw_core() {
    replay_.reset();
    drop_game_connection();
}

// The file is read before anything is reset, so a bad recording leaves the current connection and
// replay as they were.
bool velk_mw_core::start_replay(const replay_request& request, std::string* error) {
    session_recording recording;
    if (!read_recording_file(request.path, &recording, error))
        return false;
    replay_.reset();
    drop_game_connection();
    // A connection that is never opened: the session has no link, so nothing is sent, no reconnect
    // is tried and the model asks the server for nothing.
    connection_ = std::make_unique<game_connection>(&router_, std::string(), 0);
    connection_->set_game_sink(&game_.sink());
    scripting_.set_dry_run(request.dry_run);
    // For "a.rec" holding 120 packets at speed 1 with no dry run, the notice reads "Replaying
    // a.rec (120 packets).".
    const std::string notice = "Replaying " + request.path + " (" + std::to_string(recording.packets.size()) +
                               " packets" + (request.speed != 1 ? ", " + replay_speed_text(request.speed) : "") +
                               (request.dry_run ? "; a dry run: what would be sent is shown, not sent" : "") + ").";
    replay_ = std::make_unique<session_replay>(std::move(recording), request.speed, *connection_, output_);
    output_.show_notice(notice.c_str());
    return true;
}

void velk_mw_core::open_game_connection(const std::string& host, int default_port) {
    // Dropping first unlinks the session, so it never points at a connection that has been
    // destroyed.
    drop_game_connection();
    connection_ = std::make_unique<game_connection>(&router_, host, default_port);
    connection_->set_game_sink(&game_.sink());
    session_.set_link(connection_.get());
}

void velk_mw_core::drop_game_connection() {
    // The session is unlinked only when its link is this connection; a link to anything else
    // stays.
    if (session_.link() == connection_.get()) {
        session_.set_link(nullptr);
    }
    connection_.reset();
}
