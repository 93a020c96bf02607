// POSIX edition of platform/system_voice.h: no system synthesiser is reached from here.

#include "platform/system_voice.h"

#include <utility>

// Empty state: nothing is held between calls.
struct platform_system_voice::state {};

platform_system_voice::platform_system_voice(std::unique_ptr<state> s) : state_(std::move(s)) {}
platform_system_voice::~platform_system_voice() = default;

// Always returns null and, when why is given, fills in the reason; the ended function is not kept.
std::unique_ptr<platform_system_voice> platform_system_voice::open(ended_function, std::string* why) {
    if (why)
        *why = "this system has no SAPI voice; speech-dispatcher speaks here";
    return nullptr;
}

// speak, stop, set_rate_and_volume and select_voice all report false without touching their reason
// argument, and voice_names is empty.
bool platform_system_voice::speak(const std::string&, bool, std::string*) {
    return false;
}
bool platform_system_voice::stop(std::string*) {
    return false;
}
bool platform_system_voice::set_rate_and_volume(int, int, std::string*) {
    return false;
}
bool platform_system_voice::select_voice(const std::string&, std::string*) {
    return false;
}
std::vector<std::string> platform_system_voice::voice_names() {
    return {};
}
