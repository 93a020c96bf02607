#include "app/received_line_stage.h"

#include <algorithm>
#include <cstring>

#include "app/shell_ports.h"
#include "scripting/scripting_core.h"
#include "speech/speech_policy.h"

namespace {
// A line that never ends is still ended once it is this long: the longest line the triggers take.
constexpr size_t longest_line = scripting_core::max_trigger_line;
}  // namespace

bool received_line_stage::speaking() const {
    return speech_ != nullptr && speech_->wants_game_lines();
}

void received_line_stage::received(const char* bytes, size_t length) {
    if (!backlog_.empty()) {
        backlog_.append(bytes, length);  // behind what waits, in order
    } else if (triggers_ != nullptr && triggers_->triggers_active()) {
        const size_t taken = pass_through_triggers(bytes, length);
        if (taken < length)
            keep_backlog(std::string_view(bytes + taken, length - taken), true);
    } else {
        pass_whole(bytes, length);
    }
}

void received_line_stage::keep_backlog(std::string_view rest, bool fresh) {
    // Text a trigger's action fed in during the pass came after the rest.
    backlog_.insert(0, rest.data(), rest.size());
    if (fresh && backlog_listener_)
        backlog_listener_();
}

void received_line_stage::continue_backlog() {
    if (backlog_.empty())
        return;
    const std::string work = std::move(backlog_);
    backlog_.clear();
    if (triggers_ != nullptr && triggers_->triggers_active()) {
        const size_t taken = pass_through_triggers(work.data(), work.size());
        if (taken < work.size())
            keep_backlog(std::string_view(work).substr(taken), false);
    } else {
        pass_whole(work.data(), work.size());  // the triggers went meanwhile
    }
    display_.refresh_for_new_text();
    if (backlog_.empty() && block_ended_in_backlog_) {
        block_ended_in_backlog_ = false;
        end_of_block();
    }
}

// With no trigger a line needs nothing but its place on the display, in speech when that is on, and
// in the recent text for Tab completion: the complete lines reach the display in one piece where
// they lie, speech gets each line where it lies (only the first one, which may have begun in an
// earlier block, is joined to its start), and completion picks the words out only when asked.
void received_line_stage::pass_whole(const char* bytes, size_t length) {
    const size_t last_end = std::string_view(bytes, length).rfind('\n');
    if (last_end == std::string_view::npos) {
        hold(bytes, length);
        return;
    }
    const size_t whole = last_end + 1;
    if (shown_ < line_.size())
        display_.append_game_bytes(line_.data() + shown_, line_.size() - shown_);
    display_.append_game_bytes(bytes, whole);
    if (triggers_ != nullptr)
        triggers_->lines_passed(line_, std::string_view(bytes, whole));
    if (speaking()) {
        const char* end = bytes + whole;
        const char* first_end = static_cast<const char*>(std::memchr(bytes, '\n', whole));
        if (line_.empty()) {
            speech_->game_line(std::string_view(bytes, size_t(first_end - bytes)));
        } else {
            line_.append(bytes, size_t(first_end - bytes));
            speech_->game_line(std::string_view(line_).substr(spoken_));
        }
        for (const char* start = first_end + 1; start < end;) {
            const char* line_end = static_cast<const char*>(std::memchr(start, '\n', size_t(end - start)));
            speech_->game_line(std::string_view(start, size_t(line_end - start)));
            start = line_end + 1;
        }
        speech_->end_of_lines();
    }
    forget_line();
    hold(bytes + whole, length - whole);
}

size_t received_line_stage::pass_through_triggers(const char* bytes, size_t length) {
    shown_text_.clear();
    speak_.clear();
    speak_lines_.clear();
    const auto started = std::chrono::steady_clock::now();
    const std::chrono::nanoseconds allowed = pass_time_ - std::min(spent_in_pass_, pass_time_);
    int lines = 0;
    size_t start = 0;
    bool out_of_time = false;
    while (start < length) {
        if (++lines % lines_between_looks == 0 && std::chrono::steady_clock::now() - started >= allowed) {
            out_of_time = true;
            break;
        }
        const char* found = static_cast<const char*>(std::memchr(bytes + start, '\n', length - start));
        if (found == nullptr)
            break;
        const size_t end = size_t(found - bytes);
        line_.append(bytes + start, end - start);
        end_line(true);
        start = end + 1;
    }
    if (!out_of_time) {
        line_.append(bytes + start, length - start);
        start = length;
        if (line_.size() >= longest_line)
            end_line(false);
    }
    if (pass_time_ != std::chrono::nanoseconds::max())
        spent_in_pass_ += std::chrono::steady_clock::now() - started;
    if (!shown_text_.empty())
        display_.append_game_bytes(shown_text_.data(), shown_text_.size());
    if (speaking() && !speak_lines_.empty()) {
        for (const auto& [at, size] : speak_lines_)
            speech_->game_line(std::string_view(speak_).substr(at, size));
        speech_->end_of_lines();
    }
    return start;
}

// The triggers see the whole line; what they let through is shown (the part not shown yet, coloured
// when none of it was) and spoken as shown (the part not spoken yet).
void received_line_stage::end_line(bool line_end) {
    std::string_view line(line_);
    const bool carriage_return = !line.empty() && line.back() == '\r';
    if (carriage_return)
        line.remove_suffix(1);
    std::string coloured;
    const bool kept = triggers_->line_through_triggers(line, shown_ == 0, &coloured);
    if (kept) {
        std::string_view spoken = line.substr(std::min(spoken_, line.size()));
        if (!coloured.empty()) {
            shown_text_ += coloured;
            if (carriage_return)
                shown_text_ += '\r';
            if (spoken_ == 0)
                spoken = coloured;
        } else {
            shown_text_.append(line_, shown_, std::string::npos);
        }
        if (line_end)
            shown_text_ += '\n';
        if (speaking()) {
            speak_lines_.emplace_back(speak_.size(), spoken.size());
            speak_.append(spoken);
        }
    }
    forget_line();
}

// No trigger: the bytes join the unfinished line, which is ended here, as a line feed would have
// ended it, once it is too long.
void received_line_stage::hold(const char* bytes, size_t length) {
    line_.append(bytes, length);
    if (line_.size() < longest_line)
        return;
    if (shown_ < line_.size())
        display_.append_game_bytes(line_.data() + shown_, line_.size() - shown_);
    if (triggers_ != nullptr)
        triggers_->lines_passed(line_, "\n");
    if (speaking()) {
        speech_->game_line(std::string_view(line_).substr(spoken_));
        speech_->end_of_lines();
    }
    forget_line();
}

void received_line_stage::end_of_block() {
    if (!backlog_.empty()) {
        block_ended_in_backlog_ = true;  // the unfinished line is shown once the backlog is through
        return;
    }
    if (shown_ < line_.size()) {
        display_.append_game_bytes(line_.data() + shown_, line_.size() - shown_);
        shown_ = line_.size();
    }
}

void received_line_stage::tick() {
    continue_backlog();
    if (!backlog_.empty() || (spoken_ >= line_.size() && prompted_ >= line_.size())) {
        waited_ticks_ = 0;
        return;
    }
    if (++waited_ticks_ < ticks_before_speaking)
        return;
    waited_ticks_ = 0;
    prompt();
    if (spoken_ >= line_.size())
        return;
    // A prompt: the triggers cannot judge it before it ends, and the player needs to hear it now.
    if (speaking()) {
        speech_->game_line(std::string_view(line_).substr(spoken_));
        speech_->end_of_lines();
    }
    spoken_ = line_.size();
}

void received_line_stage::prompt_mark() {
    end_of_block();
    // Behind a backlog the prompt is not the unfinished line yet: the tick judges it once through.
    if (backlog_.empty())
        prompt();
}

void received_line_stage::prompt() {
    if (prompted_ >= line_.size())
        return;
    prompted_ = line_.size();
    // Asked with or without triggers: scripts may listen for prompts.
    if (triggers_ == nullptr)
        return;
    std::string_view line(line_);
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    triggers_->prompt_through_triggers(line);
}

void received_line_stage::reset() {
    // What was received is still shown, through the triggers, before the connection's end is.
    const auto time = pass_time_;
    pass_time_ = std::chrono::nanoseconds::max();
    continue_backlog();
    pass_time_ = time;
    block_ended_in_backlog_ = false;
    forget_line();
}

void received_line_stage::forget_line() {
    line_.clear();
    shown_ = 0;
    spoken_ = 0;
    prompted_ = 0;
    waited_ticks_ = 0;
}
