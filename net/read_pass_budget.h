// How many bytes one main-loop pass reads from a busy connection: as many as the pass can read,
// decrypt and hand to the packet handlers in about a target time, learned from the passes before
// it. The cost of a byte changes with what the bytes hold, the machine and its load, so a fixed
// count either made passes long (a hitch in typing and painting) or the connection slow.
#pragma once

#include <cstdint>

class read_pass_budget {
  public:
    // Passes that handled fewer bytes than this say more about fixed costs than about bytes.
    static constexpr uint64_t least_bytes_measured = 16 * 1024;

    read_pass_budget(int64_t target_ns, int least_bytes, int most_bytes, int first_bytes)
        : target_ns_(target_ns), least_(least_bytes), most_(most_bytes), bytes_(first_bytes) {}

    int bytes() const { return bytes_; }
    // A pass handled `bytes` in `elapsed_ns`: the budget for the next follows the cost per byte,
    // smoothed over the last few passes.
    void pass_done(uint64_t bytes, int64_t elapsed_ns);
    double ns_per_byte() const { return ns_per_byte_; }

  private:
    int64_t target_ns_;
    int least_;
    int most_;
    int bytes_;
    double ns_per_byte_ = 0;
};
