// The sound switch as the shell drives it: the audio output (PortAudio in the client, a stand-in in
// tests), the "Enable Sounds" menu toggle, the start-up check and the stop before exit. Toolkit-free.
#pragma once

#include <functional>
#include <string>

class audio_output_port {
  public:
    virtual ~audio_output_port() = default;
    // False when no output device could be opened (the reason is logged by the driver).
    virtual bool start() = 0;
    virtual void stop() = 0;
    virtual bool running() const = 0;
};

// The process-wide audio output: PortAudio unless a test put another in its place.
audio_output_port& audio_output();
// Tests: replaces the audio output (null brings PortAudio back).
void replace_audio_output(audio_output_port* port);

// "Enable Sounds": flips the system audio switch through the configuration manager, which starts or
// stops the output and sets the menu tick. Returns what the player should be told: empty, or why the
// sounds stay off when switching them on found no output device.
std::string toggle_system_audio();

constexpr const char* SOUNDS_STAY_OFF_NOTICE =
    "Sounds stay off: no sound output device could be opened (see zclient_log.txt for the reason).";

// Start-up: with audio enabled, starts the output; when that fails, audio is switched off for good
// (the system configuration is saved) and `clear_sounds_tick` clears the menu tick. True when the
// output runs.
bool start_audio_at_boot(const std::function<void()>& clear_sounds_tick);

// Before the window goes away: silence, so that no playout outlives the sounds it plays.
void stop_audio_before_exit();
