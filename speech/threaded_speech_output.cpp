#include "speech/threaded_speech_output.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "foundation/log.h"
#include "speech/speech_request_queue.h"

using steady = std::chrono::steady_clock;

struct threaded_speech_output::shared_state {
    std::unique_ptr<speech_engine> engine;
    report_function report;
    timing limits;

    mutable std::mutex mutex;
    std::condition_variable wake;  // worker: work to do; destructor: worker gone
    std::condition_variable watchdog_wake;
    speech_request_queue queue{20};

    bool wanted = false;  // speech is on
    bool failed = false;  // a failure was reported; silent until start()
    bool connected = false;
    bool abandoned = false;  // the watchdog gave up on the call in progress
    bool cancel_pending = false;
    std::string last_words;  // said after speech was turned off, before the server is let go
    bool voice_pending = false;
    bool speaking = false;  // a line is with the engine
    bool finished = false;  // the engine said the line ended
    bool stopping = false;
    bool worker_running = true;
    bool watchdog_running = true;
    int reports_running = 0;  // report callbacks in progress; the destructor waits for them
    std::array<speech_voice, speech_kind_count> voice_of_kind;  // by speech_kind
    std::optional<speech_voice> voice_told;  // what the engine was last told on this connection
    std::vector<std::string> voices;
    std::optional<steady::time_point> busy_since;  // an engine call in progress
    std::chrono::milliseconds busy_allowance{0};   // how long that call may take
    bool voices_wanted = false;
    bool listing = false;  // a voice list is being fetched
    bool worker_idle = false;  // waiting for a line to speak: only then does a new line need to wake it
    steady::time_point line_deadline;
    steady::time_point last_drop;
    uint64_t handed_over = 0;
};

namespace {

using state_t = threaded_speech_output::shared_state;

// Marks the state failed and returns the line to report (empty when a failure was already reported).
std::string fail(state_t& s, const std::string& line) {
    if (s.failed)
        return {};
    s.failed = true;
    s.queue.clear();
    s.speaking = false;
    return line;
}

void report_unlocked(state_t& s, std::unique_lock<std::mutex>& lock, const std::string& line) {
    if (line.empty() || s.stopping)
        return;
    log_printf("Warning in threaded_speech_output::worker(), %s\n", line.c_str());
    threaded_speech_output::report_function report = s.report;
    ++s.reports_running;
    lock.unlock();
    if (report)
        report(line);
    lock.lock();
    --s.reports_running;
    s.wake.notify_all();
}

// Runs one engine call with the mutex released, so that the user-interface side never waits on it.
template <typename F>
auto engine_call(state_t& s, std::unique_lock<std::mutex>& lock, F&& call,
                 std::chrono::milliseconds allowance = std::chrono::milliseconds(0)) {
    s.busy_since = steady::now();
    s.busy_allowance = std::max(allowance, s.limits.answer_timeout);
    lock.unlock();
    auto result = call();
    lock.lock();
    s.busy_since.reset();
    return result;
}

const char* const lost_line =
    "Speech is off: the speech server went away. Turn speech on again to reconnect.";

// Holds its own share of the state (and so the engine) until the list came.
void voice_list_loop(std::shared_ptr<state_t> shared) {
    std::vector<std::string> voices = shared->engine->list_voices();
    std::lock_guard<std::mutex> guard(shared->mutex);
    shared->listing = false;
    if (!voices.empty())
        shared->voices = std::move(voices);
}

// The voice to tell the engine before a line of `kind`, none when it already speaks in it; the
// engine counts as told.
std::optional<speech_voice> voice_change(state_t& s, speech_kind kind) {
    const speech_voice& wanted = s.voice_of_kind[size_t(kind)];
    if (s.voice_told && *s.voice_told == wanted)
        return std::nullopt;
    s.voice_told = wanted;
    return wanted;
}

// Speech was turned off: what was being said stops, and the words that say so are spoken to their
// end (or for a few seconds at most) before the worker lets go of the server.
void say_last_words(state_t& s, std::unique_lock<std::mutex>& lock) {
    std::string words = std::move(s.last_words);
    s.last_words.clear();
    bool silence = s.cancel_pending;
    s.cancel_pending = false;
    s.finished = false;
    s.speaking = true;
    s.line_deadline = steady::now() + std::min<std::chrono::milliseconds>(std::chrono::seconds(3),
                                                                            s.limits.longest_line);
    std::optional<speech_voice> voice = voice_change(s, speech_kind::general);
    bool ok = engine_call(s, lock, [&] {
        if (silence)
            s.engine->cancel();
        if (voice && !s.engine->set_voice(*voice))
            return false;
        return s.engine->speak(words, speech_priority::important);
    });
    if (!ok)
        s.speaking = false;
}

void worker_loop(std::shared_ptr<state_t> shared) {
    state_t& s = *shared;
    std::unique_lock<std::mutex> lock(s.mutex);
    while (!s.stopping) {
        if (s.abandoned) {
            // The watchdog reported this connection dead while a call hung in it.
            s.abandoned = false;
            s.connected = false;
            engine_call(s, lock, [&] {
                s.engine->disconnect();
                return 0;
            });
            continue;
        }
        if (!s.wanted || s.failed) {
            if (s.connected && !s.failed && !s.last_words.empty()) {
                say_last_words(s, lock);
                continue;
            }
            if (s.connected && !s.cancel_pending && s.speaking && !s.finished &&
                steady::now() < s.line_deadline) {
                s.wake.wait_until(lock, s.line_deadline);
                continue;
            }
            if (s.connected) {
                bool silence = s.cancel_pending;
                s.cancel_pending = false;
                s.connected = false;
                s.speaking = false;
                engine_call(s, lock, [&] {
                    if (silence)
                        s.engine->cancel();
                    s.engine->disconnect();
                    return 0;
                });
                continue;
            }
            s.wake.wait(lock);
            continue;
        }
        if (!s.connected) {
            std::string why;
            bool ok = engine_call(s, lock, [&] { return s.engine->connect(&why); });
            if (s.abandoned)
                continue;
            if (!ok) {
                report_unlocked(s, lock,
                                fail(s, "Speech is off: no speech server answered (" + why +
                                            "). Turn speech on again to retry."));
                continue;
            }
            s.connected = true;
            s.voice_told.reset();
            s.voice_pending = true;
            continue;
        }
        if (s.cancel_pending) {
            s.cancel_pending = false;
            s.speaking = false;
            bool ok = engine_call(s, lock, [&] { return s.engine->cancel(); });
            if (!ok && !s.abandoned)
                report_unlocked(s, lock, fail(s, lost_line));
            continue;
        }
        if (s.voice_pending) {
            s.voice_pending = false;
            std::optional<speech_voice> voice = voice_change(s, speech_kind::general);
            if (!voice)
                continue;
            bool ok = engine_call(s, lock, [&] { return s.engine->set_voice(*voice); });
            if (!ok && !s.abandoned)
                report_unlocked(s, lock, fail(s, lost_line));
            continue;
        }
        if (s.voices_wanted) {
            s.voices_wanted = false;
            // espeak-ng offers thousands of voices and takes seconds to list them: on a thread of
            // their own, so that speech goes on meanwhile. One listing at a time.
            if (!s.listing) {
                s.listing = true;
                std::thread(voice_list_loop, shared).detach();
            }
            continue;
        }
        if (s.speaking) {
            if (s.finished || steady::now() >= s.line_deadline)
                s.speaking = false;
            else
                s.wake.wait_until(lock, s.line_deadline);
            continue;
        }
        if (s.queue.skip_pending() && !s.queue.important_waiting()) {
            auto calm = s.last_drop + s.limits.flood_calm;
            if (steady::now() < calm) {
                s.wake.wait_until(lock, calm);
                continue;
            }
        }
        speech_request request;
        if (!s.queue.pop(&request)) {
            s.worker_idle = true;
            s.wake.wait(lock);
            s.worker_idle = false;
            continue;
        }
        s.finished = false;
        s.speaking = true;
        ++s.handed_over;
        // A second per 12 bytes is slower than any synthesiser speaks; the limit only guards against
        // an end notice that never comes.
        auto allowance = std::chrono::milliseconds(2000 + 1000 * int64_t(request.text.size()) / 12);
        s.line_deadline =
            steady::now() + std::min<std::chrono::milliseconds>(allowance, s.limits.longest_line);
        std::optional<speech_voice> voice = voice_change(s, request.kind);
        bool ok = engine_call(s, lock, [&] {
            if (voice && !s.engine->set_voice(*voice))
                return false;
            return s.engine->speak(request.text, request.priority);
        });
        if (!ok && !s.abandoned)
            report_unlocked(s, lock, fail(s, lost_line));
    }
    if (s.connected && !s.abandoned) {
        s.connected = false;
        engine_call(s, lock, [&] {
            s.engine->disconnect();
            return 0;
        });
    }
    s.worker_running = false;
    s.wake.notify_all();
}

void watchdog_loop(std::shared_ptr<state_t> shared) {
    state_t& s = *shared;
    std::unique_lock<std::mutex> lock(s.mutex);
    auto period =
        std::max<std::chrono::milliseconds>(s.limits.answer_timeout / 4, std::chrono::milliseconds(5));
    while (!s.stopping) {
        s.watchdog_wake.wait_for(lock, period);
        if (s.stopping)
            break;
        if (s.busy_since && !s.abandoned && !s.failed && steady::now() - *s.busy_since > s.busy_allowance) {
            s.abandoned = true;
            report_unlocked(
                s, lock,
                fail(s,
                     "Speech is off: the speech server stopped answering. Turn speech on again to "
                     "reconnect."));
        }
    }
    s.watchdog_running = false;
    s.wake.notify_all();
}

}  // namespace

threaded_speech_output::threaded_speech_output(std::unique_ptr<speech_engine> engine, report_function report)
    : threaded_speech_output(std::move(engine), std::move(report), timing{}) {}

threaded_speech_output::threaded_speech_output(std::unique_ptr<speech_engine> engine, report_function report,
                                               timing limits)
    : state_(std::make_shared<shared_state>()) {
    state_->engine = std::move(engine);
    state_->report = std::move(report);
    state_->limits = limits;
    std::weak_ptr<shared_state> weak = state_;
    state_->engine->set_finished_signal([weak] {
        if (auto s = weak.lock()) {
            std::lock_guard<std::mutex> guard(s->mutex);
            s->finished = true;
            s->wake.notify_all();
        }
    });
    std::thread(worker_loop, state_).detach();
    std::thread(watchdog_loop, state_).detach();
}

threaded_speech_output::~threaded_speech_output() {
    std::unique_lock<std::mutex> lock(state_->mutex);
    state_->stopping = true;
    state_->queue.clear();
    state_->wake.notify_all();
    state_->watchdog_wake.notify_all();
    // Long enough for a disconnect from a healthy server; a hung one is left to its thread.
    state_->wake.wait_for(lock, std::chrono::seconds(2),
                          [&] { return !state_->worker_running && !state_->watchdog_running; });
    // The callback belongs to the caller, who is going away: no report may start or still run.
    state_->report = nullptr;
    state_->wake.wait(lock, [&] { return state_->reports_running == 0; });
}

void threaded_speech_output::start() {
    std::lock_guard<std::mutex> guard(state_->mutex);
    state_->wanted = true;
    state_->failed = false;
    state_->wake.notify_all();
}

void threaded_speech_output::stop(std::string_view last_words) {
    std::lock_guard<std::mutex> guard(state_->mutex);
    state_->wanted = false;
    state_->queue.clear();
    state_->cancel_pending = state_->connected;
    state_->last_words = state_->connected && !state_->failed ? std::string(last_words) : std::string();
    state_->wake.notify_all();
}

void threaded_speech_output::say(std::string_view text, speech_priority priority, speech_kind kind) {
    std::lock_guard<std::mutex> guard(state_->mutex);
    if (!state_->wanted || state_->failed)
        return;
    uint64_t skipped = state_->queue.skipped_total();
    state_->queue.push(std::string(text), priority, kind);
    if (priority == speech_priority::urgent && state_->speaking)
        state_->cancel_pending = true;  // it cuts into the line being spoken
    if (state_->queue.skipped_total() != skipped)
        state_->last_drop = steady::now();
    if (state_->worker_idle)
        state_->wake.notify_all();
}

void threaded_speech_output::drop_lines(size_t count) {
    std::lock_guard<std::mutex> guard(state_->mutex);
    if (!state_->wanted || state_->failed || count == 0)
        return;
    state_->queue.add_skipped(count);
    state_->last_drop = steady::now();
}

void threaded_speech_output::cancel() {
    std::lock_guard<std::mutex> guard(state_->mutex);
    state_->queue.clear_all_but_urgent();
    if (state_->speaking || state_->connected)
        state_->cancel_pending = true;
    state_->wake.notify_all();
}

void threaded_speech_output::configure(const speech_settings& settings) {
    std::lock_guard<std::mutex> guard(state_->mutex);
    std::array<speech_voice, speech_kind_count> voices;
    for (size_t kind = 0; kind < speech_kind_count; ++kind)
        voices[kind] = voice_for(settings, speech_kind(kind));
    if (voices != state_->voice_of_kind) {
        state_->voice_of_kind = voices;
        // The general voice is told at once, so that a change is heard in the next line whatever
        // its kind; a kind's own voice is told before its next line.
        state_->voice_pending = true;
    }
    state_->queue.set_limit(size_t(settings.backlog_limit < 1 ? 1 : settings.backlog_limit));
    state_->wake.notify_all();
}

void threaded_speech_output::request_voices() {
    std::lock_guard<std::mutex> guard(state_->mutex);
    state_->voices_wanted = true;
    state_->wake.notify_all();
}

std::vector<std::string> threaded_speech_output::voices() const {
    std::lock_guard<std::mutex> guard(state_->mutex);
    return state_->voices;
}

bool threaded_speech_output::voices_pending() const {
    std::lock_guard<std::mutex> guard(state_->mutex);
    return state_->voices_wanted || state_->listing;
}

size_t threaded_speech_output::waiting() const {
    std::lock_guard<std::mutex> guard(state_->mutex);
    return state_->queue.waiting();
}

uint64_t threaded_speech_output::skipped_total() const {
    std::lock_guard<std::mutex> guard(state_->mutex);
    return state_->queue.skipped_total();
}

bool threaded_speech_output::failed() const {
    std::lock_guard<std::mutex> guard(state_->mutex);
    return state_->failed;
}

uint64_t threaded_speech_output::handed_over() const {
    std::lock_guard<std::mutex> guard(state_->mutex);
    return state_->handed_over;
}
