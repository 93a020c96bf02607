#pragma once
// One-shot and repeating timers in seconds, driven by the caller's clock: tick(now) with the main
// loop's milliseconds returns the timers that came due. A timer added before the first tick counts
// from that tick.

#include <cstdint>
#include <string>
#include <vector>

struct timer_def {
    int id = 0;
    double seconds = 0;
    bool repeat = false;
    std::string send;
    int lua_ref = 0;
    bool from_script = false;
    bool enabled = true;  // switched off by the player: it keeps its period but does not fire
    uint64_t due_ms = 0;
};

class timer_set {
  public:
    // Shortest period; a smaller one is raised to it so a repeating timer cannot spin the loop.
    static constexpr double min_seconds = 0.05;

    int add(double seconds, bool repeat, const std::string& send, int lua_ref, bool from_script);
    bool remove(int id);
    void remove_script_owned(std::vector<int>* released);
    // The timers due at `now_ms` (copies; one-shots are removed, repeating ones rescheduled).
    std::vector<timer_def> tick(uint64_t now_ms);
    const std::vector<timer_def>& all() const { return timers_; }
    timer_def* find_id(int id);
    void clear() { timers_.clear(); }

  private:
    std::vector<timer_def> timers_;
    int next_id_ = 1;
    uint64_t now_ms_ = 0;
    bool started_ = false;
};
