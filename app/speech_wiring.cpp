/*
 * Builds the speech chain for the main window and turns a character's record into speech settings.
 * The constructor takes the given engine or, when none is given, an SSIP client, and runs it
 * inside the threaded output. Failure notices from the output's threads reach the user-interface
 * thread through the event queue. The policy speaks through the said tap, which passes each text
 * on to the output and then to the listener. The switch and apply methods change settings through
 * the policy and start the output themselves when a failure had silenced it.
 */
#include "app/speech_wiring.h"

#include <iterator>
#include <string>

#include "app/shell_output.h"
#include "config/character_config.h"
#include "foundation/event_queue.h"
#include "speech/ssip_engine.h"

namespace {

// A null engine falls back to a new SSIP engine; any other engine is passed through unchanged.
std::unique_ptr<speech_engine> engine_or_default(std::unique_ptr<speech_engine> engine) {
    if (engine) {
        return engine;
    }
    return std::make_unique<ssip_engine>();
}

// Runs on the output's worker or watchdog thread: only the event queue is touched here.
threaded_speech_output::report_function notice_poster(const std::shared_ptr<shell_output*>& target) {
    // Only a weak reference goes into the reporter, so it never keeps the target alive; the wiring
    // holds the only strong one.
    std::weak_ptr<shell_output*> weak = target;
    return [weak](const std::string& line) {
        // The line is copied into the posted closure; the lock is tried only when the queue runs
        // the closure on the user-interface thread.
        velk_post_event([weak, line] {
            if (auto output = weak.lock()) {
                (*output)->show_notice(line.c_str());
            }
        });
    };
}

}  // namespace

speech_wiring::speech_wiring(shell_output& output, std::unique_ptr<speech_engine> engine,
                             threaded_speech_output::timing limits)
    : notice_target_(std::make_shared<shell_output*>(&output)),
      output_(engine_or_default(std::move(engine)), notice_poster(notice_target_), limits),
      policy_(tap_) {}

speech_wiring::~speech_wiring() {
    // Dropping the only strong reference before the members are destroyed makes every notice still
    // queued, or reported while the output shuts down, find nothing to show.
    notice_target_.reset();
}

speech_settings speech_settings_of(const character_config& config) {
    speech_settings settings;
    settings.enabled = config.speak_incoming_text != 0;
    settings.speak_game_text = config.speak_game_text != 0;
    settings.speak_channels = config.speak_channels != 0;
    settings.speak_notices = config.speak_notices != 0;
    settings.speak_own_commands = config.speak_own_commands != 0;
    settings.interrupt_on_enter = config.speech_interrupt_on_enter != 0;
    settings.backlog_limit = config.speech_backlog_limit;
    settings.answer_lines = config.speech_answer_lines;
    settings.speak_alerts = config.speak_alerts != 0;
    settings.rate = config.speech_rate;
    settings.pitch = config.speech_pitch;
    settings.volume = config.speech_volume;
    settings.voice = config.speech_voice;
    // Kind index 0 is the general voice, so the record holds one set of voice fields fewer than
    // there are kinds.
    static_assert(std::size(character_config::kind_voice_fields) + 1 == speech_kind_count);
    for (size_t i = 0; i < std::size(character_config::kind_voice_fields); ++i) {
        const auto& [rate, pitch, voice] = character_config::kind_voice_fields[i];
        speech_kind_voice& own = settings.kind_voices[i + 1];  // after the general voice
        // speech_unset leaves the rate or pitch untouched, and the kind then follows the general
        // voice.
        if (config.*rate != character_config::speech_unset)
            own.rate = config.*rate;
        if (config.*pitch != character_config::speech_unset)
            own.pitch = config.*pitch;
        own.voice = config.*voice;
    }
    return settings;
}

void speech_wiring::set_enabled(bool on) {
    speech_settings settings = policy_.settings();
    settings.enabled = on;
    apply(settings);
}

void speech_wiring::press_switch() {
    // Read before the settings change, since the result depends on the current switch and failure
    // state.
    bool on = state_after_switch_press();
    speech_settings settings = policy_.settings();
    settings.enabled = on;
    // Captured before set_settings, which changes enabled() and with it failed().
    bool silenced = failed();
    policy_.set_settings(settings, on ? "Speech on" : "Speech off");
    // A silenced output with the switch already on is an on-to-on change, which the policy does
    // not restart. For example, if speech is on and the server went away, failed() is true and the
    // press keeps it on, so the output is started and "Speech on" is said here.
    if (silenced && on) {
        output_.start();
        output_.say("Speech on", speech_priority::important);
    }
}

void speech_wiring::apply(const speech_settings& settings) {
    bool silenced = failed();
    policy_.set_settings(settings);
    // The policy only starts the output when the switch goes from off to on; after a failure the
    // switch stayed on, and turning it on again is the player's way to reconnect.
    if (silenced && settings.enabled) {
        output_.start();
    }
}
