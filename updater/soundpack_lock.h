#pragma once
// The lock file that keeps two client instances from updating one soundpack directory at once.
//
// It holds the owner's process id and start time. A lock whose owner no longer runs (a client that
// crashed or was killed mid-update), or that nobody refreshed for max_age_seconds (an owner that
// hangs, or a lock of unknown content), is taken over; otherwise the caller is locked out. The
// owner refreshes the lock while it works and removes it when it is done or its process exits.
// Two instances that take over the same stale lock at the same moment are not fully excluded: this
// guards a player's own clients, not a hostile process.

#include <cstdint>
#include <string>

#include "foundation/thread.h"

class soundpack_lock {
  public:
    static constexpr int64_t default_max_age_seconds = 3600;

    explicit soundpack_lock(std::string path, int64_t max_age_seconds = default_max_age_seconds);
    ~soundpack_lock();  // releases a lock still held
    soundpack_lock(const soundpack_lock&) = delete;
    soundpack_lock& operator=(const soundpack_lock&) = delete;

    // True when this object now holds the lock (taken fresh or over a stale one).
    bool take();
    // Rewrites the lock, so that its age restarts; at most once a minute. Any thread.
    void refresh();
    // Removes the lock file when it still names this process. Any thread; safe to call again.
    void release();
    bool held();
    const std::string& path() const { return path_; }

    // This process's identity as the lock file carries it.
    static std::string identity_text();

  private:
    enum class owner_state { alive, gone, unknown };
    owner_state judge_owner(const std::string& content) const;
    bool create_exclusive();

    std::string path_;
    int64_t max_age_seconds_;
    velk_mutex mutex_;
    bool held_ = false;
    int64_t last_refresh_ = 0;
};
