#pragma once
// Feeds the lines of a qvtalk script: each waits until the previous one's answer has arrived and gone
// quiet (300 ms without text, at most 5 s). Two directives pace it: "#sleep SECONDS" pauses, "#wait
// TEXT" holds the next line until TEXT has been heard (at most 20 s). Other lines starting with '#'
// are comments. The script is finished only once a last "#sleep" or "#wait" has run its course too.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class script_runner {
  public:
    // Milliseconds of a clock that never goes back.
    using clock = std::function<uint64_t()>;
    static uint64_t steady_now_ms();

    explicit script_runner(std::vector<std::string> lines = {}, clock now = steady_now_ms);

    bool finished() const;
    // Text arrived from the server.
    void heard();
    // The next line to send now, if any. recent_text: what was heard since the last line was sent.
    bool next(std::string* line, const std::string& recent_text);

  private:
    std::vector<std::string> lines_;
    clock now_;
    size_t next_ = 0;
    uint64_t sent_ms_ = 0, last_heard_ms_ = 0, wake_ms_ = 0, wait_deadline_ms_ = 0;
    std::string wait_for_;
    bool heard_since_send_ = false;
};
