#pragma once
// Threads for work too slow for the main loop (password hashes, RSA signatures): a job's work runs on
// a worker thread, and its completion later on the thread that calls run_completions(), in the order
// the jobs finished. Work must not touch what the main thread owns; completions may.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class worker_pool {
  public:
    // threads < 1 means one.
    explicit worker_pool(int threads);
    // Waits for the work already running; completions not yet run are dropped.
    ~worker_pool();
    worker_pool(const worker_pool&) = delete;
    worker_pool& operator=(const worker_pool&) = delete;

    void submit(std::function<void()> work, std::function<void()> completion);
    // Main thread: runs the completions of the finished jobs; returns how many ran.
    int run_completions();
    // Jobs submitted whose completion has not run yet.
    size_t unfinished() const;
    // Called on a worker thread each time a job finishes (a main loop blocked in select can be woken
    // from it). Set it before the first submit.
    void set_finished_signal(std::function<void()> signal) { finished_signal_ = std::move(signal); }

  private:
    struct job {
        std::function<void()> work;
        std::function<void()> completion;
    };
    void worker_loop();

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<job> queued_;
    std::deque<std::function<void()>> finished_;
    size_t unfinished_ = 0;
    bool stopping_ = false;
    std::function<void()> finished_signal_;
    std::vector<std::thread> threads_;
};
