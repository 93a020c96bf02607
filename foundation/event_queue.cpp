/*
 * Runs work on the main thread that other threads hand over. post appends events to a
 * mutex-guarded incoming list. run_due moves that list onto the end of the main-thread waiting
 * list, runs and destroys each due event, then merges newly added periodic events and fires the
 * due ones. A running flag makes a nested run_due return at once. Periodic events are only marked
 * by remove_periodic and are freed on a later pass.
 */
#include "foundation/event_queue.h"

#include <atomic>

#include "foundation/clock.h"
#include "foundation/test_resets.h"

namespace {

std::atomic<velk_event_queue*> queue_instance{nullptr};

// Created on first use, so that posting from another file's static initialiser is safe.
platform_mutex& instance_mutex() {
    // The mutex is never deleted, so it stays usable until the process ends.
    static platform_mutex* mutex = new platform_mutex();
    return *mutex;
}

// Each event is unlinked before destroy so that it no longer points into the list.
void destroy_list(velk_event_base* event) {
    while (event) {
        velk_event_base* next = event->next;
        event->next = nullptr;
        event->destroy();
        event = next;
    }
}

}  // namespace

void velk_event_base::destroy() {
    delete this;
}

velk_event_c1_i1_i2::velk_event_c1_i1_i2(callback_type callback, const char* text, int i1, int i2)
    : callback_(callback), text_(text ? text : ""), i1_(i1), i2_(i2) {}

void velk_event_c1_i1_i2::run() {
    if (callback_)
        callback_(text_.c_str(), i1_, i2_);
}

void velk_event_i1::run() {
    if (callback_)
        callback_(i1_);
}

void velk_event_null::run() {
    if (callback_)
        callback_();
}

void velk_event_function::run() {
    if (fn_)
        fn_();
}

// The instance is built lazily under the mutex; after reset_for_tests clears the pointer, the next
// call builds a fresh queue.
velk_event_queue& velk_event_queue::instance() {
    instance_mutex().lock();
    if (!queue_instance)
        queue_instance = new velk_event_queue();
    velk_event_queue* queue = queue_instance;
    instance_mutex().unlock();
    return *queue;
}

void velk_event_queue::reset_for_tests() {
    instance_mutex().lock();
    velk_event_queue* old = queue_instance;
    queue_instance = nullptr;
    instance_mutex().unlock();
    // Deleted outside the lock; the destructor destroys waiting events without running them.
    delete old;
}

velk_event_queue::~velk_event_queue() {
    destroy_list(waiting_);
    destroy_list(new_head_);
    for (velk_periodic_event* list : {periodic_, new_periodic_}) {
        while (list) {
            velk_periodic_event* next = list->link_;
            delete list;
            list = next;
        }
    }
}

void velk_event_queue::post(velk_event_base* event, int delay_ms) {
    if (!event)
        return;
    // Without a delay the event is due at once: no clock reading, so a post that races with the
    // main thread's reading of the clock cannot be held back for a pass.
    event->due_usec = delay_ms > 0 ? get_time_usec() + static_cast<uint64_t>(delay_ms) * 1000u : 0;
    event->next = nullptr;
    // Appended, so that events posted by one thread run in the order they were posted.
    new_mutex_.lock();
    if (new_tail_)
        new_tail_->next = event;
    else
        new_head_ = event;
    new_tail_ = event;
    new_mutex_.unlock();
}

void velk_event_queue::run_due() {
    run_mutex_.lock();
    if (running_) {  // called again from inside a running event: that pass is still going on
        run_mutex_.unlock();
        return;
    }
    running_ = true;
    run_mutex_.unlock();

    // The time is read once per pass, and posted events always run before the periodic ones.
    run_posted(get_time_usec());
    run_periodic();

    run_mutex_.lock();
    running_ = false;
    run_mutex_.unlock();
}

void velk_event_queue::run_posted(uint64_t now) {
    new_mutex_.lock();
    velk_event_base* fresh = new_head_;
    new_head_ = new_tail_ = nullptr;
    new_mutex_.unlock();

    // The waiting list is only touched here, on the main thread.
    velk_event_base** link = &waiting_;
    while (*link) link = &(*link)->next;
    *link = fresh;

    // An event due at 0 always runs. A delayed one stays until now reaches it: posted at 1,000,000
    // µs with 20 ms, it runs on the first pass whose now is at least 1,020,000.
    link = &waiting_;
    while (*link) {
        velk_event_base* event = *link;
        if (event->due_usec > 0 && event->due_usec > now) {
            link = &event->next;
            continue;
        }
        *link = event->next;
        event->next = nullptr;
        event->run();
        event->destroy();
    }
}

void velk_event_queue::run_periodic() {
    new_periodic_mutex_.lock();
    velk_periodic_event* fresh = new_periodic_;
    new_periodic_ = nullptr;
    new_periodic_mutex_.unlock();

    periodic_mutex_.lock();
    // Newly added periodic events are pushed onto the front of the joined list, in reverse order.
    while (fresh) {
        velk_periodic_event* next = fresh->link_;
        fresh->link_ = periodic_;
        periodic_ = fresh;
        fresh = next;
    }
    uint64_t now = get_time_usec();
    velk_periodic_event** link = &periodic_;
    while (*link) {
        velk_periodic_event* event = *link;
        // Removed events are deleted here, the only place apart from the destructor.
        if (event->removed_) {
            *link = event->link_;
            delete event;
            continue;
        }
        link = &event->link_;
        if (!event->active || event->next_usec > now)
            continue;
        // For a period of 100 ms with next at 1,000 ms and a pass at 1,250 ms, fixed delay
        // schedules 1,350 and fixed rate schedules 1,100. Under fixed rate, a late pass can leave
        // next in the past, so the event fires on each following pass until it catches up.
        if (event->mode == VELK_PERIODIC_ONE_SHOT)
            event->active = false;
        else if (event->mode == VELK_PERIODIC_FIXED_DELAY)
            event->next_usec = now + event->period_usec;
        else
            event->next_usec += event->period_usec;
        // The lock is released around the callback, so the callback can call remove_periodic,
        // which takes the same mutex, without deadlock. Because link has already moved past the
        // event, a self-removal is only a mark until a later pass.
        periodic_mutex_.unlock();
        if (event->callback)
            event->callback(event, event->user);
        periodic_mutex_.lock();
    }
    periodic_mutex_.unlock();
}

velk_periodic_event* velk_event_queue::add_periodic(velk_periodic_callback callback, void* user,
                                                    int period_ms, int mode) {
    velk_periodic_event* event = new velk_periodic_event();
    event->callback = callback;
    event->user = user;
    event->mode = mode;
    // A negative period counts as 0; the first firing is one period after now.
    event->period_usec = static_cast<uint64_t>(period_ms > 0 ? period_ms : 0) * 1000u;
    event->next_usec = get_time_usec() + event->period_usec;
    new_periodic_mutex_.lock();
    event->link_ = new_periodic_;
    new_periodic_ = event;
    new_periodic_mutex_.unlock();
    return event;
}

void velk_event_queue::remove_periodic(velk_periodic_event* event) {
    if (!event)
        return;
    periodic_mutex_.lock();
    event->active = false;
    event->removed_ = true;
    periodic_mutex_.unlock();
}

int velk_event_queue::pending_count() {
    int count = 0;
    new_mutex_.lock();
    for (velk_event_base* e = new_head_; e; e = e->next) count++;
    new_mutex_.unlock();
    run_mutex_.lock();
    bool walking = running_;
    run_mutex_.unlock();
    if (!walking)
        for (velk_event_base* e = waiting_; e; e = e->next) count++;
    return count;
}

void velk_post_event(std::function<void()> fn, int delay_ms) {
    velk_event_queue::instance().post(new velk_event_function(std::move(fn)), delay_ms);
}

// Tests put this state back through reset_process_state_for_tests().
namespace {
[[maybe_unused]] const bool velk_event_queue_reset_registered =
    register_reset_for_tests(reset_layer::foundation, "velk_event_queue", &velk_event_queue::reset_for_tests);
}  // namespace
