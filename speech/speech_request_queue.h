#pragma once
// The lines waiting to be spoken, bounded: a burst of game text cannot keep the synthesiser talking
// for minutes. When more normal lines wait than the limit, the oldest are dropped, and the next line
// taken out is one short line saying how many were skipped. Not thread-safe by itself.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

#include "speech/speech_output.h"

struct speech_request {
    std::string text;
    speech_priority priority = speech_priority::normal;
    speech_kind kind = speech_kind::general;
};

class speech_request_queue {
  public:
    explicit speech_request_queue(size_t limit) : limit_(limit < 1 ? 1 : limit) {}

    void set_limit(size_t limit);
    void push(std::string text, speech_priority priority, speech_kind kind = speech_kind::general);
    // Counts `count` normal lines as dropped without their text.
    void add_skipped(size_t count);
    // The next request: urgent ones first, then important ones, then the skip line if lines were
    // dropped, then the oldest normal one. False when nothing waits.
    bool pop(speech_request* out);
    // Forgets everything waiting, the count of skipped lines included.
    void clear();
    // The same, except the urgent requests.
    void clear_all_but_urgent();

    size_t waiting() const { return requests_.size() + (skipped_ ? 1 : 0); }
    // Lines were dropped and the line saying so has not been taken out yet.
    bool skip_pending() const { return skipped_ > 0; }
    bool important_waiting() const { return important_ > 0; }
    uint64_t skipped_total() const { return skipped_total_; }

    static std::string skip_line(size_t skipped);

  private:
    void drop_over_limit();

    std::deque<speech_request> requests_;  // the urgent ones first, then the important ones
    size_t important_ = 0;                 // urgent ones included
    size_t urgent_ = 0;
    size_t limit_;
    size_t skipped_ = 0;
    uint64_t skipped_total_ = 0;
};
