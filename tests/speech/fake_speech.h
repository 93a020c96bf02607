/*
 * Test doubles for the speech layer. recording_output turns each speech_output call into a text
 * entry in `calls`, so a test can compare whole call sequences, and said() pulls out just the
 * spoken text. scripted_engine's behaviour is driven by a script that the test and the engine
 * share through a shared_ptr and guard with its mutex. The test sets flags such as hold,
 * connect_ok or finish_lines and waits on `changed`, while the engine's calls count themselves and
 * block in wait_turn for as long as hold is set, until release() clears it. The script keeps a
 * pointer to the live engine, which the engine sets on construction and clears on destruction, so
 * that end_line can deliver a finished notice from the test thread.
 */
#pragma once
// Stand-ins for the speech server: an output that records what it was asked, and engines that answer,
// fail or never answer.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "speech/speech_engine.h"
#include "speech/speech_output.h"
#include "tests/support/pump_until.h"

class recording_output : public speech_output {
  public:
    void start() override { calls.push_back("start"); }
    void stop(std::string_view last_words) override {
        // An empty last_words is recorded as plain "stop", otherwise as "stop <words>".
        calls.push_back(last_words.empty() ? std::string("stop") : "stop " + std::string(last_words));
    }
    void say(std::string_view text, speech_priority priority, speech_kind kind) override {
        kinds.emplace_back(std::string(text), kind);
        // The priority is marked by exclamation marks, and said() drops everything up to the first
        // space: "say!! Hull breach" becomes "Hull breach".
        const char* mark = priority == speech_priority::urgent      ? "say!! "
                           : priority == speech_priority::important ? "say! "
                                                                    : "say ";
        calls.push_back(mark + std::string(text));
    }
    void cancel() override { calls.push_back("cancel"); }
    void drop_lines(size_t count) override {
        // A drop of zero lines is not recorded.
        if (count > 0)
            calls.push_back("drop " + std::to_string(count));
    }
    void configure(const speech_settings& settings) override { configured = settings; }
    void request_voices() override { calls.push_back("request_voices"); }
    std::vector<std::string> voices() const override { return {}; }

    std::vector<std::string> said() const {
        std::vector<std::string> out;
        for (const std::string& call : calls) {
            // rfind at position 0 is a prefix test, so only the say entries are kept.
            if (call.rfind("say", 0) == 0)
                out.push_back(call.substr(call.find(' ') + 1));
        }
        return out;
    }

    std::vector<std::string> calls;
    std::vector<std::pair<std::string, speech_kind>> kinds;  // each line said, with its kind
    speech_settings configured;
};

// Waits, up to a generous limit, for `condition`; true when it came.
inline bool eventually(const std::function<bool()>& condition,
                       std::chrono::milliseconds limit = std::chrono::milliseconds(20000)) {
    // Polls through pump_until, sleeping 2 ms between checks, for at most `limit` (20 s unless
    // given).
    return pump_until(condition, [] { std::this_thread::sleep_for(std::chrono::milliseconds(2)); }, limit);
}

// An engine scripted by the test. Its calls are counted; `hold` makes every call block until
// released; `finish_lines` makes a spoken line end at once.
class scripted_engine : public speech_engine {
  public:
    struct script {
        std::mutex mutex;
        std::condition_variable changed;
        bool connect_ok = true;
        bool speak_ok = true;
        bool hold = false;  // calls block while this is set
        bool hold_voices = false;  // list_voices blocks while this is set (the other calls go on)
        bool listing = false;      // list_voices is running
        bool finish_lines = true;
        int connects = 0;
        int disconnects = 0;
        int cancels = 0;
        int calls_waiting = 0;
        std::vector<std::string> spoken;
        std::vector<speech_voice> voices_set;
        std::vector<std::pair<std::string, speech_voice>> heard;  // each line, in the voice last set
        scripted_engine* engine = nullptr;

        void release() {
            std::lock_guard<std::mutex> guard(mutex);
            hold = false;
            hold_voices = false;
            changed.notify_all();
        }
        // Ends the line being spoken, as the server's end notice would.
        void end_line() {
            // The engine pointer is copied under the lock and finished runs after the lock is
            // released, so the mutex is not held while it runs.
            scripted_engine* e;
            {
                std::lock_guard<std::mutex> guard(mutex);
                e = engine;
            }
            if (e)
                e->finished();
        }
    };

    explicit scripted_engine(std::shared_ptr<script> s) : s_(std::move(s)) {
        std::lock_guard<std::mutex> guard(s_->mutex);
        s_->engine = this;
    }
    ~scripted_engine() override {
        std::lock_guard<std::mutex> guard(s_->mutex);
        s_->engine = nullptr;
    }

    bool connect(std::string* why) override {
        // wait_turn hands back the held lock, so the counters below change under the mutex once
        // hold has been cleared.
        std::unique_lock<std::mutex> lock = wait_turn();
        ++s_->connects;
        if (!s_->connect_ok)
            *why = "no server here";
        return s_->connect_ok;
    }
    void disconnect() override {
        std::unique_lock<std::mutex> lock = wait_turn();
        ++s_->disconnects;
    }
    bool speak(const std::string& text, speech_priority) override {
        bool finish;
        {
            std::unique_lock<std::mutex> lock = wait_turn();
            if (!s_->speak_ok)
                return false;
            s_->spoken.push_back(text);
            // Each line is paired with the voice set most recently, or a default voice if none has
            // been set yet.
            s_->heard.emplace_back(text, s_->voices_set.empty() ? speech_voice{} : s_->voices_set.back());
            s_->changed.notify_all();
            finish = s_->finish_lines;
        }
        // signal_finished runs after the lock is released, and only when finish_lines was set at
        // the time of the call.
        if (finish)
            signal_finished();
        return true;
    }
    bool cancel() override {
        std::unique_lock<std::mutex> lock = wait_turn();
        ++s_->cancels;
        return true;
    }
    bool set_voice(const speech_voice& voice) override {
        std::unique_lock<std::mutex> lock = wait_turn();
        s_->voices_set.push_back(voice);
        return true;
    }
    std::vector<std::string> list_voices() override {
        // list_voices skips wait_turn: hold does not block it, only hold_voices does, and
        // `listing` lets a test see that a listing is in progress.
        std::unique_lock<std::mutex> lock(s_->mutex);
        s_->listing = true;
        s_->changed.notify_all();
        s_->changed.wait(lock, [&] { return !s_->hold_voices; });
        s_->listing = false;
        return {"alpha", "beta"};
    }

    void finished() { signal_finished(); }

  private:
    std::unique_lock<std::mutex> wait_turn() {
        std::unique_lock<std::mutex> lock(s_->mutex);
        // calls_waiting lets a test wait until a given number of calls are blocked on hold.
        ++s_->calls_waiting;
        s_->changed.wait(lock, [&] { return !s_->hold; });
        --s_->calls_waiting;
        return lock;
    }

    std::shared_ptr<script> s_;
};
