// Waiting on a condition in the tests: bounded by the wall clock, never by a number of passes, since
// a sanitized build on a loaded machine takes far longer per pass than an idle one.
#pragma once

#include <chrono>
#include <functional>

// Runs `step` until `done` holds or `limit` has passed; whether `done` holds at the end.
bool pump_until(const std::function<bool()>& done, const std::function<void()>& step,
                std::chrono::milliseconds limit = std::chrono::seconds(20));
