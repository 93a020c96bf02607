/*
 * Keeps one process-wide capture buffer, which the log sink fills through log_capture_take while
 * any log_capture object is alive. A nesting count lets captures overlap: the first constructor
 * clears the text, and the last destructor clears the text and hook and switches capture off. The
 * atomic flag lets log_capture_take skip the mutex when nothing is being captured, and the depth
 * is checked again under the lock.
 */
#include "foundation/log_capture.h"

#include <atomic>
#include <mutex>

namespace {

std::mutex capture_mutex;
std::string capture_text;
int capture_depth = 0;
std::atomic<bool> capture_active{false};
std::function<void(const char*)> capture_hook;

}  // namespace

log_capture::log_capture() {
    std::lock_guard<std::mutex> hold(capture_mutex);
    if (capture_depth++ == 0)
        capture_text.clear();
    capture_active = true;
}

log_capture::~log_capture() {
    std::lock_guard<std::mutex> hold(capture_mutex);
    if (--capture_depth == 0) {
        capture_active = false;
        capture_text.clear();
        capture_hook = nullptr;
    }
}

std::string log_capture::text() const {
    std::lock_guard<std::mutex> hold(capture_mutex);
    return capture_text;
}

bool log_capture::contains(std::string_view needle) const {
    return text().find(needle) != std::string::npos;
}

int log_capture::count(std::string_view needle) const {
    // An empty needle would match at every position, so it counts as 0.
    if (needle.empty())
        return 0;
    std::string all = text();
    int found = 0;
    // The search restarts after each match, so aa in aaaa counts 2.
    for (size_t at = all.find(needle); at != std::string::npos; at = all.find(needle, at + needle.size()))
        found++;
    return found;
}

void log_capture::clear() {
    std::lock_guard<std::mutex> hold(capture_mutex);
    capture_text.clear();
}

void log_capture::set_on_write(std::function<void(const char* text)> hook) {
    std::lock_guard<std::mutex> hold(capture_mutex);
    capture_hook = std::move(hook);
}

bool log_capture_take(const char* text, size_t size) {
    if (!capture_active.load(std::memory_order_acquire))
        return false;
    std::function<void(const char*)> hook;
    {
        std::lock_guard<std::mutex> hold(capture_mutex);
        if (capture_depth == 0)
            return false;
        capture_text.append(text, size);
        hook = capture_hook;
    }
    // The hook is copied under the lock and called after the lock is released. A hook that logs
    // again therefore re-enters log_capture_take without deadlocking on the non-recursive mutex.
    if (hook)
        hook(text);
    return true;
}
