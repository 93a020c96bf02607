#pragma once
// A speech_output that talks to its speech_engine on a worker thread of its own. The user-interface
// side only takes a mutex that no engine call ever holds and pushes to the bounded request queue,
// so a server that is missing, goes away or stops answering never makes it wait.
//
// Lines are handed to the engine one at a time, the next when the last has been spoken, so the
// backlog waits here, where its limit applies, and not in the server. Each line is spoken in its
// kind's voice: the engine is told a new voice only before a line whose voice differs from the last
// one told, so a run of lines of one kind costs nothing more.
//
// A failure is told to the player once, through the report callback, and speech then stays silent
// (what is said is dropped) until start() is called again, which connects anew. A watchdog thread
// notices an engine call that has not returned within `answer_timeout`. The report callback runs on
// the worker or the watchdog thread: the caller passes it on to its own thread.
//
// Destruction never waits on the engine for long: a worker stuck in a call that never returns is
// left behind, detached, holding its own share of the state.

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "speech/speech_engine.h"
#include "speech/speech_output.h"

class threaded_speech_output : public speech_output {
  public:
    using report_function = std::function<void(const std::string& line)>;

    struct timing {
        // An engine call running longer than this counts as a server that stopped answering.
        std::chrono::milliseconds answer_timeout{8000};
        // Longest wait for the end of one line before the next is handed over anyway.
        std::chrono::milliseconds longest_line{60000};
        // While lines are being dropped the normal lines wait until none has been dropped for this
        // long: a flood arriving in many packets ends in one skip line, not one per packet.
        std::chrono::milliseconds flood_calm{300};
    };

    threaded_speech_output(std::unique_ptr<speech_engine> engine, report_function report);
    threaded_speech_output(std::unique_ptr<speech_engine> engine, report_function report, timing limits);
    ~threaded_speech_output() override;
    threaded_speech_output(const threaded_speech_output&) = delete;
    threaded_speech_output& operator=(const threaded_speech_output&) = delete;

    void start() override;
    void stop(std::string_view last_words) override;
    void say(std::string_view text, speech_priority priority,
             speech_kind kind = speech_kind::general) override;
    void drop_lines(size_t count) override;
    void cancel() override;
    void configure(const speech_settings& settings) override;
    void request_voices() override;
    std::vector<std::string> voices() const override;
    // Voices were asked for and the listing has not ended yet (while speech is off they wait for it
    // to come on). False again after a listing that gave none: the server refused or sent nonsense.
    bool voices_pending() const;

    // For tests and benchmarks: lines waiting, lines skipped so far, whether a failure silenced it.
    size_t waiting() const;
    uint64_t skipped_total() const;
    bool failed() const;
    // Lines the worker has handed to the engine so far.
    uint64_t handed_over() const;

    struct shared_state;

  private:
    std::shared_ptr<shared_state> state_;
};
