#pragma once
// Where text to speak goes. The user-interface thread calls these; an implementation must never make
// it wait on a speech server (threaded_speech_output does the talking on a thread of its own).

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "speech/speech_settings.h"

enum class speech_priority {
    normal,     // game text: waits its turn, and may be dropped from a long backlog
    important,  // goes ahead of the normal lines waiting and is never dropped for the backlog
    // Cuts into the line being spoken, goes ahead of everything waiting, is never dropped for the
    // backlog and outlives a cancel (Enter, a key's answer): an alert must be heard.
    urgent,
};

class speech_output {
  public:
    virtual ~speech_output() = default;

    // Speech turned on: connect (again, after a failure) and speak what is said from now on.
    virtual void start() = 0;
    // Speech turned off: silence, forget what waits, say `last_words` (when not empty) to their end,
    // then let go of the server.
    virtual void stop(std::string_view last_words) = 0;
    // `kind` chooses the voice the line is spoken in (see voice_for).
    virtual void say(std::string_view text, speech_priority priority,
                     speech_kind kind = speech_kind::general) = 0;
    // `count` normal lines dropped before they were said, as the backlog limit would drop them: a
    // flood's older lines, which the caller does not make speakable one by one. Counted in the next
    // skip line.
    virtual void drop_lines(size_t count) {}
    // Silences what is being spoken and forgets what waits, but the urgent lines.
    virtual void cancel() = 0;
    // Rate, pitch, volume, voice (the general one and each kind's) and the backlog limit of `settings`.
    virtual void configure(const speech_settings& settings) = 0;
    // Asks the server for its synthesis voices (it may take seconds); voices() has them once they came.
    virtual void request_voices() = 0;
    // The voices the server offered when last asked (empty before).
    virtual std::vector<std::string> voices() const = 0;
};
