#include "speech/speech_policy.h"

namespace {
// Text kept of one received line before it is made speakable: room for the Latin-1 bytes that
// become two, and for blanks that collapse.
constexpr size_t kept_per_line = 2 * speech_policy::line_limit + 8;
}  // namespace

speech_policy::speech_policy(speech_output& output)
    : output_(output),
      game_lines_(speech_notation::ansi, kept_per_line),
      channel_lines_(speech_notation::tilde, kept_per_line) {}

void speech_policy::set_settings(const speech_settings& settings) {
    speech_settings next = clamped(settings);
    bool was_enabled = settings_.enabled;
    settings_ = next;
    output_.configure(settings_);
    if (next.enabled && !was_enabled) {
        game_lines_.reset();
        channel_lines_.reset();
        output_.start();
    } else if (!next.enabled && was_enabled) {
        output_.stop();
    }
}

void speech_policy::speak(std::string_view raw, speech_priority priority) {
    std::string text = speakable_text(raw, line_limit);
    if (!text.empty())
        output_.say(text, priority);
}

void speech_policy::speak_lines(std::vector<std::string>& lines, size_t already_dropped) {
    // More lines at once than may wait: the older ones would only be dropped from the backlog, so
    // they are counted as dropped here without the work of making each speakable.
    size_t limit = size_t(settings_.backlog_limit);
    size_t first_spoken = lines.size() > limit ? lines.size() - limit : 0;
    size_t dropped = already_dropped;
    for (size_t i = 0; i < first_spoken; ++i) {
        if (lines[i].find_first_not_of(" \t") != std::string::npos)
            ++dropped;
    }
    output_.drop_lines(dropped);
    for (size_t i = first_spoken; i < lines.size(); ++i) speak(lines[i], speech_priority::normal);
    lines.clear();
}

void speech_policy::game_text(const char* data, size_t length) {
    if (!settings_.enabled || !settings_.speak_game_text)
        return;
    // Of a burst's lines only the newest that may wait are split off and cleaned; the older ones
    // are only counted for the skip line.
    size_t dropped = game_lines_.feed_newest(data, length, size_t(settings_.backlog_limit), &completed_);
    speak_lines(completed_, dropped);
}

void speech_policy::flush_partial_line() {
    if (!settings_.enabled || !settings_.speak_game_text || !game_lines_.has_partial_line())
        return;
    speak(game_lines_.take_partial_line(), speech_priority::normal);
}

void speech_policy::channel_text(std::string_view text) {
    if (!settings_.enabled || !settings_.speak_channels)
        return;
    // A message is whole: a colour code cut off at its end must not colour the next one.
    channel_lines_.reset();
    channel_lines_.feed(text.data(), text.size(), &completed_);
    if (channel_lines_.has_partial_line())
        completed_.push_back(channel_lines_.take_partial_line());
    speak_lines(completed_, 0);
}

void speech_policy::client_notice(std::string_view text) {
    if (!settings_.enabled || !settings_.speak_notices)
        return;
    speak(text, speech_priority::normal);
}

void speech_policy::command_entered() {
    if (!settings_.enabled || !settings_.interrupt_on_enter)
        return;
    output_.cancel();
}

void speech_policy::command_echo(std::string_view command) {
    if (!settings_.enabled || !settings_.speak_own_commands || input_masked_)
        return;
    speak(command, speech_priority::normal);
}

void speech_policy::game_change(std::string_view text) {
    if (!settings_.enabled || !settings_.speak_game_text)
        return;
    speak(text, speech_priority::normal);
}

void speech_policy::on_request(std::string_view text) {
    if (!settings_.enabled)
        return;
    std::string spoken = speakable_text(text, line_limit);
    if (spoken.empty())
        return;
    output_.cancel();
    output_.say(spoken, speech_priority::important);
}
