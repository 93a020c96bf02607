// A speech engine for the speech figures: it finishes every line at once, so the figures are the
// client's own, without a synthesiser, and notes when each numbered line reached it. A line is
// numbered when its text starts with the prefix followed by the number ("#12 ...", "Line 12: ...").
#pragma once

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "speech/speech_engine.h"

class timing_engine : public speech_engine {
  public:
    using steady = std::chrono::steady_clock;

    timing_engine(std::vector<steady::time_point>* left, std::string number_prefix)
        : left_(left), prefix_(std::move(number_prefix)) {}
    bool connect(std::string*) override { return true; }
    void disconnect() override {}
    bool speak(const std::string& text, speech_priority) override {
        if (text.size() > prefix_.size() && text.compare(0, prefix_.size(), prefix_) == 0) {
            size_t number = std::strtoul(text.c_str() + prefix_.size(), nullptr, 10);
            if (number < left_->size())
                (*left_)[number] = steady::now();
        }
        spoken.fetch_add(1);
        signal_finished();
        return true;
    }
    bool cancel() override { return true; }
    bool set_voice(const speech_voice&) override { return true; }
    std::vector<std::string> list_voices() override { return {}; }

    std::atomic<uint64_t> spoken{0};

  private:
    std::vector<steady::time_point>* left_;
    std::string prefix_;
};
