#include "speech/speech_policy.h"

#include <algorithm>

namespace {
// Text kept of one received line before it is made speakable: room for the Latin-1 bytes that
// become two, and for blanks that collapse.
constexpr size_t kept_per_line = 2 * speech_policy::line_limit + 8;
}  // namespace

speech_policy::speech_policy(speech_output& output)
    : output_(output),
      game_lines_(speech_notation::ansi, kept_per_line),
      channel_lines_(speech_notation::tilde, kept_per_line) {}

void speech_policy::set_settings(const speech_settings& settings, std::string_view switch_words) {
    speech_settings next = clamped(settings);
    bool was_enabled = settings_.enabled;
    settings_ = next;
    output_.configure(settings_);
    if (next.enabled && !was_enabled) {
        game_lines_.reset();
        channel_lines_.reset();
        output_.start();
        if (!switch_words.empty())
            output_.say(switch_words, speech_priority::important);
    } else if (!next.enabled && was_enabled) {
        output_.stop(switch_words);
    }
}

void speech_policy::speak(std::string_view raw, speech_priority priority, speech_kind kind) {
    std::string text = speakable_text(raw, line_limit);
    if (!text.empty())
        output_.say(text, priority, kind);
}

void speech_policy::speak_game_line(std::string_view raw, speech_priority priority) {
    bool drawing = false;
    const std::string form = spoken_form(game_lines_.plain_line(raw), &drawing);
    if (drawing) {
        // A banner is many lines of signs: one word for all of them.
        if (!in_drawing_)
            output_.say(drawing_word, priority, speech_kind::game);
        in_drawing_ = true;
        return;
    }
    const std::string text = speakable_text(form, line_limit);
    if (text.empty())
        return;
    in_drawing_ = false;
    output_.say(text, priority, speech_kind::game);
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
    for (size_t i = first_spoken; i < lines.size(); ++i)
        speak(lines[i], speech_priority::normal, speech_kind::channel);
    lines.clear();
}

void speech_policy::game_line(std::string_view line) {
    if (wants_game_lines())
        batch_.push_back(line);
}

size_t speech_policy::speak_answer_head() {
    size_t i = 0;
    for (; i < batch_.size() && answer_lines_left_ > 0; ++i) {
        if (!game_lines_.has_text(batch_[i]))
            continue;
        --answer_lines_left_;
        // Ahead of the lines that may be dropped, and never dropped itself: a long answer keeps its
        // beginning, and the skip line then stands for its middle.
        speak_game_line(batch_[i], speech_priority::important);
    }
    return i;
}

void speech_policy::end_of_lines() {
    if (!wants_game_lines()) {
        batch_.clear();
        return;
    }
    const size_t first = speak_answer_head();
    // Of the rest only the newest that may wait are made speakable; the older ones would only be
    // dropped from the backlog, so they are counted as dropped here without that work.
    const size_t limit = size_t(settings_.backlog_limit);
    const size_t first_spoken = std::max(first, batch_.size() > limit ? batch_.size() - limit : 0);
    size_t dropped = 0;
    for (size_t i = first; i < first_spoken; ++i) {
        if (game_lines_.has_text(batch_[i]))
            ++dropped;
    }
    output_.drop_lines(dropped);
    for (size_t i = first_spoken; i < batch_.size(); ++i)
        speak_game_line(batch_[i], speech_priority::normal);
    batch_.clear();
}

void speech_policy::game_text(std::string_view text) {
    if (!wants_game_lines())
        return;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        batch_.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    end_of_lines();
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
    speak(text, speech_priority::normal, speech_kind::notice);
}

void speech_policy::command_entered() {
    // The lines right after a command are its answer.
    answer_lines_left_ = size_t(settings_.answer_lines);
    if (!settings_.enabled || !settings_.interrupt_on_enter)
        return;
    output_.cancel();
}

void speech_policy::command_echo(std::string_view command) {
    if (!settings_.enabled || !settings_.speak_own_commands || input_masked_)
        return;
    speak(command, speech_priority::normal, speech_kind::notice);
}

void speech_policy::game_change(std::string_view text) {
    if (!settings_.enabled || !settings_.speak_game_text)
        return;
    speak(text, speech_priority::normal, speech_kind::game);
}

void speech_policy::say_urgently(std::string_view text, speech_kind kind) {
    if (!settings_.enabled)
        return;
    std::string spoken = speakable_text(text, line_limit);
    if (!spoken.empty())
        output_.say(spoken, speech_priority::urgent, kind);
}

void speech_policy::urgent(std::string_view text) {
    say_urgently(text, speech_kind::game);
}

void speech_policy::alert(std::string_view text) {
    if (settings_.speak_alerts)
        say_urgently(text, speech_kind::alert);
}

void speech_policy::on_request(std::string_view text, speech_kind kind) {
    if (!settings_.enabled)
        return;
    std::string spoken = speakable_text(text, line_limit);
    if (spoken.empty())
        return;
    output_.cancel();
    output_.say(spoken, speech_priority::important, kind);
}
