/*
 * Puts speech_engine over platform_system_voice: connect opens the voice with a callback that
 * raises the finished signal, and until then speak, cancel and set_voice return false. A refused
 * platform call is logged with its reason.
 */
#include "speech/system_voice_engine.h"

#include <algorithm>
#include <cmath>

#include "foundation/log.h"

int system_voice_rate(int rate) {
    // Rate 55 gives 5.5, which lround makes 6; rate -100 gives -10.
    return static_cast<int>(std::lround(std::clamp(rate, -100, 100) / 10.0));
}

int system_voice_volume(int volume) {
    // Volume -100 gives 0, 0 gives 50 and 100 gives 100; integer division makes -99 give 0.
    return (std::clamp(volume, -100, 100) + 100) / 2;
}

bool system_voice_engine::connect(std::string* why) {
    voice_ = platform_system_voice::open([this] { signal_finished(); }, why);
    return voice_ != nullptr;
}

void system_voice_engine::disconnect() {
    voice_.reset();
}

bool system_voice_engine::speak(const std::string& text, speech_priority priority) {
    if (!voice_)
        return false;
    std::string why;
    // Only an urgent line sets the flag; normal and important lines pass false.
    if (voice_->speak(text, priority == speech_priority::urgent, &why))
        return true;
    log_printf("Warning in system_voice_engine::speak(), %s\n", why.c_str());
    return false;
}

bool system_voice_engine::cancel() {
    if (!voice_)
        return false;
    std::string why;
    if (voice_->stop(&why))
        return true;
    log_printf("Warning in system_voice_engine::cancel(), %s\n", why.c_str());
    return false;
}

bool system_voice_engine::set_voice(const speech_voice& voice) {
    if (!voice_)
        return false;
    // Pitch has no setting of its own in the system voice (only in markup, which is never sent).
    std::string why;
    if (!voice_->set_rate_and_volume(system_voice_rate(voice.rate), system_voice_volume(voice.volume), &why))
        log_printf("Warning in system_voice_engine::set_voice(), %s\n", why.c_str());
    // A voice that is not installed is refused; the one speaking goes on.
    why.clear();
    if (!voice.name.empty() && !voice_->select_voice(voice.name, &why))
        log_printf("Warning in system_voice_engine::set_voice(), %s\n", why.c_str());
    // True even when a setting was refused, since the current voice goes on speaking.
    return true;
}

std::vector<std::string> system_voice_engine::list_voices() {
    // Asks the platform directly, so it works without connect.
    return platform_system_voice::voice_names();
}
