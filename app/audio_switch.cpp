/*
 * Keeps the process's one audio output behind audio_output_port, a PortAudio port by default that
 * replace_audio_output can swap, and runs the sound switch over it. The boot start and the exit
 * stop reach the output only through audio_output(), so a swapped port sees each of their calls.
 */
#include "app/audio_switch.h"

#include "audio/velk_portaudio_driver.h"
#include "config/system_config.h"
#include "config/zconfig.h"
#include "foundation/log.h"

namespace {
class portaudio_output : public audio_output_port {
  public:
    bool start() override { return start_portaudio(); }
    void stop() override { stop_portaudio(); }
    bool running() const override { return velk_audio_output_enabled(); }
};

portaudio_output default_output;
audio_output_port* current_output = &default_output;
}  // namespace

audio_output_port& audio_output() {
    return *current_output;
}

void replace_audio_output(audio_output_port* port) {
    current_output = port != nullptr ? port : &default_output;
}

std::string toggle_system_audio() {
    velk_client_system_config& system = velk_client_system_config::instance();
    // The flag is read again after SetSystemAudio: still zero after asking for on is reported as
    // SOUNDS_STAY_OFF_NOTICE. Switching off never returns a notice.
    const bool switching_on = system.get_system_audio_enable() == 0;
    ZConfig::instance().SetSystemAudio(switching_on ? 1 : 0);
    if (switching_on && system.get_system_audio_enable() == 0) {
        return SOUNDS_STAY_OFF_NOTICE;
    }
    return std::string();
}

bool start_audio_at_boot(const std::function<void()>& clear_sounds_tick) {
    if (velk_client_system_config::instance().get_system_audio_enable() == 0) {
        return false;
    }
    if (audio_output().start()) {
        return true;
    }
    if (log_level > 1) {
        log_printf(
            "Warning in velk_mw::delayed_initialization() - unable to open audio path.  Disabling in "
            "config.\n");
    }
    // A failed start switches audio off in the configuration. An empty clear_sounds_tick is
    // skipped, since calling an empty std::function throws.
    ZConfig::instance().SetSystemAudio(0);
    if (clear_sounds_tick) {
        clear_sounds_tick();
    }
    return false;
}

void stop_audio_before_exit() {
    // Stopping a stopped output only logs a retry line; skip it.
    if (audio_output().running()) {
        audio_output().stop();
    }
}
