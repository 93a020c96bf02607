// POSIX edition of platform/screen_reader.h: the desktop's screen readers are not reached from here.

#include "platform/screen_reader.h"

#include <utility>

// Empty state: this edition keeps nothing between calls.
struct platform_screen_reader::state {};

platform_screen_reader::platform_screen_reader(std::unique_ptr<state> s) : state_(std::move(s)) {}
platform_screen_reader::~platform_screen_reader() = default;

// Always returns null, filling why when it is given. set_window, announce and reader_listening
// then do nothing and report false.
std::unique_ptr<platform_screen_reader> platform_screen_reader::open(std::string* why) {
    if (why)
        *why = "this system has no UI Automation; its screen readers listen to speech-dispatcher";
    return nullptr;
}

void platform_screen_reader::set_window(void*) {}

bool platform_screen_reader::announce(const std::string&, bool, std::string*) {
    return false;
}
bool platform_screen_reader::reader_listening() const {
    return false;
}
