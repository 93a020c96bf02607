#pragma once
// One speech server connection, as threaded_speech_output drives it. Every call may block for as
// long as the server takes to answer, or for ever: only the output's worker thread calls them (but
// see list_voices).

#include <functional>
#include <string>
#include <vector>

#include "speech/speech_output.h"

class speech_engine {
  public:
    virtual ~speech_engine() = default;

    // False with the reason in `why` when no server could be reached.
    virtual bool connect(std::string* why) = 0;
    virtual void disconnect() = 0;
    // Starts speaking `text` (valid UTF-8, one line). False when the server is gone. When the text has
    // been spoken or cancelled, the engine calls the finished signal, from any thread.
    virtual bool speak(const std::string& text, speech_priority priority) = 0;
    virtual bool cancel() = 0;
    virtual bool set_voice(const speech_voice& voice) = 0;
    // The server's voice names (empty when it gave none). Unlike the calls above it may run on a thread
    // of its own beside them (it takes seconds, and speech goes on meanwhile), and it bounds its own
    // wait: no watchdog looks at it.
    virtual std::vector<std::string> list_voices() = 0;

    void set_finished_signal(std::function<void()> signal) { finished_ = std::move(signal); }

  protected:
    void signal_finished() {
        if (finished_)
            finished_();
    }

  private:
    std::function<void()> finished_;
};
