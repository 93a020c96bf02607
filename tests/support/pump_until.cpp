/*
 * Checks `done` before each `step` until a steady-clock deadline passes, then checks once more
 * after the deadline.
 */
#include "tests/support/pump_until.h"

bool pump_until(const std::function<bool()>& done, const std::function<void()>& step,
                std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (done()) {
            return true;
        }
        step();
    }
    return done();
}
