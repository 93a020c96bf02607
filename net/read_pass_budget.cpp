#include "net/read_pass_budget.h"

#include <algorithm>

void read_pass_budget::pass_done(uint64_t bytes, int64_t elapsed_ns) {
    if (bytes < least_bytes_measured || elapsed_ns <= 0)
        return;
    const double cost = double(elapsed_ns) / double(bytes);
    // Dearer bytes are believed at once (a long pass is the hitch this avoids), cheaper ones slowly.
    if (ns_per_byte_ == 0 || cost > ns_per_byte_)
        ns_per_byte_ = ns_per_byte_ == 0 ? cost : (ns_per_byte_ + cost) / 2;
    else
        ns_per_byte_ = (ns_per_byte_ * 3 + cost) / 4;
    const double wanted = double(target_ns_) / ns_per_byte_;
    bytes_ = int(std::clamp(wanted, double(least_), double(most_)));
}
