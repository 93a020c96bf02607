/*
 * Takes, refreshes and releases a lock file whose content is this process's id and start time, as
 * built by identity_text. take first tries an exclusive create; when the file exists it reads
 * content and modification time, judges whether the owner still runs, and removes and recreates
 * the file only when the owner is gone or the file is past max_age_seconds_. refresh and release
 * act only while the file still holds this process's own identity, so neither touches a lock
 * another instance has taken over. take, refresh, release and held each hold mutex_ throughout.
 */
#include "updater/soundpack_lock.h"

#include <cinttypes>
#include <cstdio>

#include "foundation/log.h"
#include "platform/fs.h"
#include "platform/process.h"
#include "platform/time.h"

namespace {

constexpr int64_t refresh_interval_seconds = 60;

bool read_small_file(const std::string& path, std::string* out) {
    return platform_read_file_start(path.c_str(), 256, out);
}

}  // namespace

soundpack_lock::soundpack_lock(std::string path, int64_t max_age_seconds)
    : path_(std::move(path)), max_age_seconds_(max_age_seconds) {}

soundpack_lock::~soundpack_lock() {
    release();
}

// The start time tells a reused id from the original owner; if it cannot be read, start stays 0
// and is written as 0.
std::string soundpack_lock::identity_text() {
    int pid = platform_process_id();
    uint64_t start = 0;
    platform_process_start_time(pid, &start);
    char text[96];
    std::snprintf(text, sizeof text, "pid %d start %" PRIu64 "\n", pid, start);
    return text;
}

bool soundpack_lock::create_exclusive() {
    // A lock without its owner would lock every later run out for an hour: the platform call removes
    // a lock it could not write its owner into.
    if (!platform_create_new_file(path_.c_str(), 0600, identity_text()))
        return false;
    last_refresh_ = platform_wall_seconds();
    return true;
}

soundpack_lock::owner_state soundpack_lock::judge_owner(const std::string& content) const {
    int pid = 0;
    unsigned long long start = 0;
    // Content that does not parse or has no positive id is unknown, so only the age limit can free
    // that lock.
    if (std::sscanf(content.c_str(), "pid %d start %llu", &pid, &start) != 2 || pid <= 0)
        return owner_state::unknown;
    uint64_t running_start = 0;
    // A start time that cannot be read for that id counts as the owner being gone.
    if (!platform_process_start_time(pid, &running_start))
        return owner_state::gone;
    // The same id with another start time is a later process that reused it.
    return running_start == start ? owner_state::alive : owner_state::gone;
}

bool soundpack_lock::take() {
    velk_mutex_lock guard(mutex_);
    if (held_)
        return true;
    if (create_exclusive()) {
        held_ = true;
        return true;
    }
    std::string content;
    platform_file_stat info;
    if (!read_small_file(path_, &content) || !platform_stat(path_.c_str(), &info)) {
        // It went away between the two looks: its owner just finished.
        held_ = create_exclusive();
        return held_;
    }
    // Age runs from the file's last modification, which refresh renews.
    int64_t age = platform_wall_seconds() - info.modified_seconds;
    owner_state owner = judge_owner(content);
    // A lock whose owner is alive or unknown is taken over only past the age limit; for example
    // with the default 3600, an alive owner's lock aged 4000 seconds is taken over.
    const char* why = owner == owner_state::gone ? "its owner no longer runs"
                      : age > max_age_seconds_   ? "it is older than its time limit"
                                                 : nullptr;
    if (!why)
        return false;
    // Another instance may have taken it over since the first look.
    std::string again;
    // When this second read fails, the takeover goes ahead.
    if (read_small_file(path_, &again) && again != content)
        return false;
    if (log_level > 0)
        log_printf("Soundpack lock '%s' taken over: %s.\n", path_.c_str(), why);
    platform_remove(path_.c_str());
    // Another instance may create the file between the remove and this call; then the create fails
    // and held_ stays false.
    held_ = create_exclusive();
    return held_;
}

void soundpack_lock::refresh() {
    velk_mutex_lock guard(mutex_);
    int64_t now = platform_wall_seconds();
    if (!held_ || now - last_refresh_ < refresh_interval_seconds)
        return;
    last_refresh_ = now;
    std::string content;
    // Comparing with identity_text keeps refresh from overwriting a lock that another instance now
    // owns.
    if (!read_small_file(path_, &content) || content != identity_text())
        return;
    platform_overwrite_file(path_.c_str(), identity_text());
}

void soundpack_lock::release() {
    velk_mutex_lock guard(mutex_);
    if (!held_)
        return;
    // held_ drops even when the file no longer names this process, so a second release returns at
    // once.
    held_ = false;
    std::string content;
    if (read_small_file(path_, &content) && content == identity_text())
        platform_remove(path_.c_str());
}

bool soundpack_lock::held() {
    velk_mutex_lock guard(mutex_);
    return held_;
}
