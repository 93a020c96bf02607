/*
 * Registrations fill a function-local vector during static initialisation, and the resets are run
 * highest layer first when asked.
 */
#include "foundation/test_resets.h"

#include <algorithm>
#include <vector>

namespace {
struct registered_reset {
    reset_layer layer;
    const char* name;
    reset_function reset;
};

// Built on first use: registrations run during static initialisation, in any order of files.
std::vector<registered_reset>& registry() {
    static std::vector<registered_reset> resets;
    return resets;
}
}  // namespace

bool register_reset_for_tests(reset_layer layer, const char* name, reset_function reset) {
    registry().push_back({layer, name, reset});
    return true;
}

void reset_process_state_for_tests() {
    // A copy is sorted, so a reset that registers another cannot disturb the walk; stable_sort
    // keeps registration order within a layer.
    std::vector<registered_reset> ordered = registry();
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const registered_reset& a, const registered_reset& b) {
                         return static_cast<int>(a.layer) > static_cast<int>(b.layer);
                     });
    for (const registered_reset& each : ordered) {
        each.reset();
    }
}
