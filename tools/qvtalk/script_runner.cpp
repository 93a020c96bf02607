/*
 * Paces a script through next(). A line goes out only once three things hold: any sleep has
 * passed, any wait text has been heard or has timed out, and the previous line's answer has gone
 * quiet or has timed out. heard() feeds the quiet test, and finished() reports when nothing is
 * left to run.
 */
#include "tools/qvtalk/script_runner.h"

#include <chrono>
#include <cstdlib>

namespace {
constexpr uint64_t quiet_ms = 300;
constexpr uint64_t answer_wait_ms = 5000;
constexpr uint64_t text_wait_ms = 20000;
}  // namespace

// Pacing uses the steady clock: the framework clock is steered towards the wall clock and may pause.
uint64_t script_runner::steady_now_ms() {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

script_runner::script_runner(std::vector<std::string> lines, clock now)
    : lines_(std::move(lines)), now_(std::move(now)) {}

bool script_runner::finished() const {
    return next_ >= lines_.size() && wait_for_.empty() && now_() >= wake_ms_;
}

void script_runner::heard() {
    last_heard_ms_ = now_();
    heard_since_send_ = true;
}

bool script_runner::next(std::string* line, const std::string& recent_text) {
    const uint64_t now = now_();
    if (now < wake_ms_)
        return false;
    if (!wait_for_.empty()) {
        if (recent_text.find(wait_for_) == std::string::npos && now < wait_deadline_ms_)
            return false;
        wait_for_.clear();
    }
    if (next_ >= lines_.size())
        return false;
    // Example: a line sent at 1000 gets text at 1100, so the next line may go at 1401; with no
    // text at all, the next line goes at 6000.
    const bool quiet = heard_since_send_ && now - last_heard_ms_ > quiet_ms;
    if (sent_ms_ != 0 && !quiet && now - sent_ms_ < answer_wait_ms)
        return false;
    const std::string& candidate = lines_[next_++];
    if (candidate.rfind("#sleep ", 0) == 0) {
        // "#sleep 1.5" holds later lines for 1500 ms.
        wake_ms_ = now + static_cast<uint64_t>(std::atof(candidate.c_str() + 7) * 1000);
        return false;
    }
    if (candidate.rfind("#wait ", 0) == 0) {
        wait_for_ = candidate.substr(6);
        wait_deadline_ms_ = now + text_wait_ms;
        return false;
    }
    // Directives and comments each use up one call that returns false; the next call moves on to
    // the following line.
    if (!candidate.empty() && candidate[0] == '#')
        return false;
    *line = candidate;
    sent_ms_ = now;
    heard_since_send_ = false;
    return true;
}
