/*
 * Wraps a platform_screen_reader that connect opens and disconnect releases. speak tells the
 * reader whether the line is urgent, logs a failed announcement, and signals finished as soon as
 * the line is handed over. cancel and set_voice only report whether a reader is open.
 */
#include "speech/screen_reader_engine.h"

#include "foundation/log.h"

bool screen_reader_engine::connect(std::string* why) {
    reader_ = platform_screen_reader::open(why);
    return reader_ != nullptr;
}

void screen_reader_engine::disconnect() {
    reader_.reset();
}

bool screen_reader_engine::speak(const std::string& text, speech_priority priority) {
    if (!reader_)
        return false;
    std::string why;
    if (!reader_->announce(text, priority == speech_priority::urgent, &why)) {
        log_printf("Warning in screen_reader_engine::speak(), %s\n", why.c_str());
        return false;
    }
    signal_finished();
    return true;
}

bool screen_reader_engine::cancel() {
    return reader_ != nullptr;
}

bool screen_reader_engine::set_voice(const speech_voice&) {
    return reader_ != nullptr;
}

std::vector<std::string> screen_reader_engine::list_voices() {
    return {};
}
