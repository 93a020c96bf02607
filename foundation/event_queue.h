#pragma once
// The event queue: the only way for other threads (and deferred work) to make the main thread do
// something. Posted events run once when due; periodic events fire every period. The main loop
// drains it once per pass with run_due().

#include <cstdint>
#include <functional>
#include <string>

#include "platform/thread.h"

class velk_event_base {
  public:
    velk_event_base() = default;
    virtual ~velk_event_base() = default;
    virtual void run() = 0;
    // Called after run (or when the queue is reset); the default deletes the event.
    virtual void destroy();

    velk_event_base* next = nullptr;
    uint64_t due_usec = 0;  // 0 means at once
};

// Callback with a text and two integers; the event owns a copy of the text.
class velk_event_c1_i1_i2 : public velk_event_base {
  public:
    typedef void (*callback_type)(const char* text, int i1, int i2);
    velk_event_c1_i1_i2(callback_type callback, const char* text, int i1, int i2);
    void run() override;

  private:
    callback_type callback_;
    std::string text_;
    int i1_, i2_;
};

class velk_event_i1 : public velk_event_base {
  public:
    typedef void (*callback_type)(int i1);
    velk_event_i1(callback_type callback, int i1) : callback_(callback), i1_(i1) {}
    void run() override;

  private:
    callback_type callback_;
    int i1_;
};

class velk_event_null : public velk_event_base {
  public:
    typedef void (*callback_type)();
    explicit velk_event_null(callback_type callback) : callback_(callback) {}
    void run() override;

  private:
    callback_type callback_;
};

class velk_event_function : public velk_event_base {
  public:
    explicit velk_event_function(std::function<void()> fn) : fn_(std::move(fn)) {}
    void run() override;

  private:
    std::function<void()> fn_;
};

// Periodic event modes.
constexpr int VELK_PERIODIC_ONE_SHOT = 1;
constexpr int VELK_PERIODIC_FIXED_DELAY = 2;  // next = time of firing + period
constexpr int VELK_PERIODIC_FIXED_RATE = 3;   // next = previous next + period (any other mode too)

class velk_periodic_event;
typedef void (*velk_periodic_callback)(velk_periodic_event* event, void* user);

class velk_periodic_event {
  public:
    bool active = true;
    uint64_t next_usec = 0;
    uint64_t period_usec = 0;
    int mode = VELK_PERIODIC_FIXED_RATE;
    velk_periodic_callback callback = nullptr;
    void* user = nullptr;

  private:
    friend class velk_event_queue;
    velk_periodic_event* link_ = nullptr;
    bool removed_ = false;
};

class velk_event_queue {
  public:
    static velk_event_queue& instance();
    // Tests only: destroys every waiting event without running it and frees the periodic events.
    static void reset_for_tests();

    // Any thread. The event runs on the first run_due() at or after now + delay.
    void post(velk_event_base* event, int delay_ms);
    // Main thread, once per main-loop pass: runs and destroys the due events, then fires the due
    // periodic events. Events posted by a running event wait for the next pass.
    void run_due();
    // Any thread; the event joins at the next run_due() and first fires one period after now.
    velk_periodic_event* add_periodic(velk_periodic_callback callback, void* user, int period_ms, int mode);
    // Any thread (also from inside its own callback); the event stops firing and is freed by the next
    // run_due() that has joined it. Do not use it after.
    void remove_periodic(velk_periodic_event* event);

    // Events posted or waiting (not yet run).
    int pending_count();

    ~velk_event_queue();

  private:
    velk_event_queue() = default;
    void run_posted(uint64_t now);
    void run_periodic();

    platform_mutex run_mutex_, new_mutex_, periodic_mutex_, new_periodic_mutex_;
    velk_event_base* waiting_ = nullptr;
    velk_event_base* new_head_ = nullptr;
    velk_event_base* new_tail_ = nullptr;
    velk_periodic_event* periodic_ = nullptr;
    velk_periodic_event* new_periodic_ = nullptr;
    bool running_ = false;
};

// Convenience for worker threads: run `fn` on the main thread at the next pass after `delay_ms`.
void velk_post_event(std::function<void()> fn, int delay_ms = 0);
