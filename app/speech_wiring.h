// Speech for the main window: the speech output on its own thread over a speech engine (the user's
// speech-dispatcher), and the policy the shell's parts tell what they show. A failure of the speech
// server arrives on the output's thread; it reaches the player as one notice on the user-interface
// thread, through the event queue.
#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "speech/speech_engine.h"
#include "speech/speech_policy.h"
#include "speech/threaded_speech_output.h"

class character_config;
class shell_output;

// The speech settings a character's record holds (the switch and the details).
speech_settings speech_settings_of(const character_config& config);

class speech_wiring {
  public:
    // `engine` null: our SSIP client to the user's speech-dispatcher.
    speech_wiring(shell_output& output, std::unique_ptr<speech_engine> engine = nullptr,
                  threaded_speech_output::timing limits = {});
    ~speech_wiring();
    speech_wiring(const speech_wiring&) = delete;
    speech_wiring& operator=(const speech_wiring&) = delete;

    speech_policy& policy() { return policy_; }
    threaded_speech_output& output() { return output_; }
    bool enabled() const { return policy_.settings().enabled; }
    // Turning speech on (again) connects anew, also after a failure; off silences it.
    void set_enabled(bool on);
    // Every setting at once (voice, kinds, the switch), as set_enabled for the switch.
    void apply(const speech_settings& settings);
    // Speech is on but a failure silenced it (the server is missing, went away or stopped answering).
    bool failed() const { return enabled() && output_.failed(); }
    // The switch's state after the player presses it: off when speaking, on when off, and on (again,
    // reconnecting) when a failure silenced it, so one press brings speech back.
    bool state_after_switch_press() const { return !enabled() || failed(); }
    // The player pressed the switch: speech goes to state_after_switch_press() and says so ("Speech
    // on", or "Speech off" as its last words).
    void press_switch();
    // Told each text the policy hands the output to say (the scripts' "speech_said" event); null:
    // nobody.
    void set_said_listener(std::function<void(std::string_view)> listener) { tap_.listener = std::move(listener); }

  private:
    // The policy's output: the threaded output, with each text said told to the listener.
    struct said_tap : speech_output {
        explicit said_tap(speech_output& next) : next(next) {}
        void start() override { next.start(); }
        void stop(std::string_view last_words) override { next.stop(last_words); }
        void say(std::string_view text, speech_priority priority,
                 speech_kind kind = speech_kind::general) override {
            next.say(text, priority, kind);
            if (listener)
                listener(text);
        }
        void drop_lines(size_t count) override { next.drop_lines(count); }
        void cancel() override { next.cancel(); }
        void configure(const speech_settings& settings) override { next.configure(settings); }
        void request_voices() override { next.request_voices(); }
        std::vector<std::string> voices() const override { return next.voices(); }
        speech_output& next;
        std::function<void(std::string_view)> listener;
    };

    // The target of the failure notices posted to the user-interface thread; gone with the wiring, so a
    // notice that arrives later shows nothing.
    std::shared_ptr<shell_output*> notice_target_;
    threaded_speech_output output_;
    said_tap tap_{output_};
    speech_policy policy_;
};
