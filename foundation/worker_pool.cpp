/*
 * Runs submitted jobs on a fixed set of threads, each looping in worker_loop, with every queue and
 * counter guarded by mutex_. submit queues a job and wakes one worker, which runs its work with
 * the mutex released and then moves the completion to finished_ and calls the finished signal.
 * run_completions takes finished_ in one swap and runs those completions on the caller's thread.
 */
#include "foundation/worker_pool.h"

worker_pool::worker_pool(int threads) {
    if (threads < 1)
        threads = 1;
    for (int i = 0; i < threads; ++i) threads_.emplace_back([this] { worker_loop(); });
}

worker_pool::~worker_pool() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        // Jobs not yet started are dropped here, so neither their work nor their completion ever
        // runs.
        queued_.clear();
    }
    wake_.notify_all();
    for (std::thread& thread : threads_) thread.join();
}

void worker_pool::submit(std::function<void()> work, std::function<void()> completion) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queued_.push_back(job{std::move(work), std::move(completion)});
        ++unfinished_;
    }
    wake_.notify_one();
}

void worker_pool::worker_loop() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !queued_.empty(); });
        if (stopping_)
            return;
        job next = std::move(queued_.front());
        queued_.pop_front();
        // The work runs unlocked so submit and the other workers are not held up while it runs.
        lock.unlock();
        if (next.work)
            next.work();
        lock.lock();
        finished_.push_back(std::move(next.completion));
        if (finished_signal_) {
            lock.unlock();
            finished_signal_();
            lock.lock();
        }
    }
}

int worker_pool::run_completions() {
    std::deque<std::function<void()>> ready;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ready.swap(finished_);
        // unfinished_ drops only here, so it counts jobs that are queued, running, or finished
        // with their completion still pending.
        unfinished_ -= ready.size();
    }
    for (std::function<void()>& completion : ready)
        if (completion)
            completion();
    return static_cast<int>(ready.size());
}

size_t worker_pool::unfinished() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return unfinished_;
}
