/*
 * Holds one deque with the urgent requests first, then the important ones, then the normal ones.
 * important_ counts the first two groups together and urgent_ the first. push inserts each request
 * at the end of its group. Only normal lines are bounded by the limit: the oldest are erased and
 * counted in skipped_, and pop turns that count into one skip line before the next normal line.
 */
#include "speech/speech_request_queue.h"

void speech_request_queue::set_limit(size_t limit) {
    limit_ = limit < 1 ? 1 : limit;
    drop_over_limit();
}

void speech_request_queue::drop_over_limit() {
    // Only normal lines count against the limit, so important ones are never dropped: with limit
    // 2, important_ 1 and five requests, the normal ones at index 1 and then again at index 1 are
    // erased, leaving three.
    while (requests_.size() - important_ > limit_) {
        requests_.erase(requests_.begin() + std::ptrdiff_t(important_));
        ++skipped_;
        ++skipped_total_;
    }
}

void speech_request_queue::push(std::string text, speech_priority priority, speech_kind kind) {
    if (priority == speech_priority::urgent) {
        // Inserted after the urgent ones already waiting, so urgent requests keep their order of
        // arrival.
        requests_.insert(requests_.begin() + std::ptrdiff_t(urgent_), {std::move(text), priority, kind});
        ++urgent_;
        ++important_;
        return;
    }
    if (priority == speech_priority::important) {
        requests_.insert(requests_.begin() + std::ptrdiff_t(important_), {std::move(text), priority, kind});
        ++important_;
        return;
    }
    requests_.push_back({std::move(text), priority, kind});
    drop_over_limit();
}

void speech_request_queue::add_skipped(size_t count) {
    skipped_ += count;
    skipped_total_ += count;
}

bool speech_request_queue::pop(speech_request* out) {
    if (important_ > 0) {
        *out = std::move(requests_.front());
        requests_.pop_front();
        --important_;
        // Urgent ones lead the deque, so while any wait, the front taken was one of them.
        if (urgent_ > 0)
            --urgent_;
        return true;
    }
    if (skipped_ > 0) {
        *out = {skip_line(skipped_), speech_priority::normal};
        skipped_ = 0;
        return true;
    }
    if (requests_.empty())
        return false;
    *out = std::move(requests_.front());
    requests_.pop_front();
    return true;
}

void speech_request_queue::clear() {
    requests_.clear();
    important_ = 0;
    urgent_ = 0;
    skipped_ = 0;
}

void speech_request_queue::clear_all_but_urgent() {
    // Keeps the first urgent_ entries, which are exactly the urgent requests.
    requests_.resize(urgent_);
    important_ = urgent_;
    skipped_ = 0;
}

std::string speech_request_queue::skip_line(size_t skipped) {
    return skipped == 1 ? "Skipped 1 line." : "Skipped " + std::to_string(skipped) + " lines.";
}
