/*
 * Caches host-name-to-IPv4 results in a newest-first linked list guarded by cache_lock, and
 * bypasses the cache for dotted-quad literals. request inserts an entry or re-marks an existing
 * one as in progress, then run_lookup resolves it on the caller's thread or on a worker thread
 * started with a worker_job. The resolver runs without the lock, and only its outcome is written
 * under it. lookup reads entries under the same lock, so a failed refresh still answers with the
 * last good address.
 */
#include "net/velk_dns_cache.h"

#include <atomic>
#include <cstring>
#include <new>

#include "foundation/log.h"
#include "foundation/test_resets.h"
#include "foundation/thread.h"
#include "net/velk_network_socket.h"
#include "platform/time.h"

struct velk_dns_cache::entry {
    static constexpr int max_name = 127;

    char name[max_name + 1] = {};
    bool has_result = false;
    bool failed = false;
    bool in_progress = false;
    platform_ipv4_address address;
    entry* next = nullptr;
};

struct velk_dns_cache::worker_job {
    velk_dns_cache* cache;
    entry* target;
};

namespace {

velk_mutex cache_lock;
// Entries are only ever prepended, and only reset_for_tests unlinks them, so an entry pointer
// handed to a worker stays valid while it runs.
velk_dns_cache::entry* cache_first = nullptr;  // newest first
// Counts worker threads from request until the end of worker_main; reset_for_tests spins until it
// reaches zero.
std::atomic<int> running_workers{0};
std::atomic<velk_dns_cache::resolver_function> test_resolver{nullptr};

// The name as the cache keeps it: cut to the entry's capacity.
void cut_name(const char* name, char* out, size_t size) {
    // A name longer than 127 characters is cut, so two long names that share their first 127
    // characters share one entry.
    std::strncpy(out, name, size - 1);
    out[size - 1] = '\0';
}

// Parses a decimal number of at most 255; advances *text past its digits.
bool parse_octet(const char** text, int* digits, uint32_t* value) {
    const char* p = *text;
    if (*p < '0' || *p > '9') {
        return false;
    }
    uint32_t number = 0;
    while (*p >= '0' && *p <= '9') {
        number = number * 10 + static_cast<uint32_t>(*p - '0');
        // Checked after every digit, so a part such as 256 fails as soon as its third digit is
        // read, long before the value could overflow.
        if (number > 255) {
            return false;
        }
        ++*digits;
        ++p;
    }
    *text = p;
    *value = number;
    return true;
}

// The literal's four parts, decimal as is_ip_literal reads them.
bool parse_literal(const char* text, uint32_t* address_be) {
    if (text == nullptr) {
        return false;
    }
    int digits = 0;
    int dots = 0;
    uint8_t parts[4] = {};
    uint32_t value = 0;
    if (!parse_octet(&text, &digits, &value)) {
        return false;
    }
    parts[0] = static_cast<uint8_t>(value);
    while (*text != '\0') {
        if (*text != '.' || dots == 3) {
            return false;
        }
        ++text;
        if (!parse_octet(&text, &digits, &value)) {
            return false;
        }
        parts[++dots] = static_cast<uint8_t>(value);
    }
    if (dots != 3 || digits < 4 || digits > 12) {
        return false;
    }
    std::memcpy(address_be, parts, sizeof(parts));  // first part first: network order
    return true;
}

}  // namespace

velk_dns_cache& velk_dns_cache::instance() {
    static velk_dns_cache cache;
    return cache;
}

bool velk_dns_cache::is_ip_literal(const char* text) {
    uint32_t ignored = 0;
    return parse_literal(text, &ignored);
}

bool velk_dns_cache::resolve(const char* text, platform_ipv4_address* out) {
    uint32_t literal = 0;
    if (parse_literal(text, &literal)) {
        *out = platform_ipv4_address{};
        out->family = platform_af_inet;
        out->address_be = literal;
        return true;
    }
    if (text == nullptr) {
        return false;
    }
    // A test resolver, when set, answers every non-literal name, and the socket stack is not
    // started on that path.
    if (resolver_function resolver = test_resolver.load()) {
        return resolver(text, out);
    }
    velk_network_socket::check_socket_stack_startup();
    return platform_resolve_ipv4(text, out);
}

velk_dns_cache::entry* velk_dns_cache::find_locked(const char* name) {
    char key[entry::max_name + 1];
    cut_name(name, key, sizeof(key));
    for (entry* candidate = cache_first; candidate != nullptr; candidate = candidate->next) {
        if (std::strcmp(candidate->name, key) == 0) {
            return candidate;
        }
    }
    return nullptr;
}

int velk_dns_cache::lookup(const char* name, platform_ipv4_address* out) {
    if (name == nullptr) {
        return LOOKUP_FAILED;
    }
    uint32_t literal = 0;
    if (parse_literal(name, &literal)) {
        *out = platform_ipv4_address{};
        out->family = platform_af_inet;
        out->address_be = literal;
        return LOOKUP_FOUND;
    }
    velk_mutex_lock guard(cache_lock);
    entry* found = find_locked(name);
    if (found == nullptr) {
        return LOOKUP_NOT_CACHED;
    }
    // A running refresh or a failed one still answers with the previous address when there is one;
    // only an entry that never resolved reports in progress or failed.
    if (found->in_progress || found->failed) {
        if (!found->has_result) {
            return found->failed ? LOOKUP_FAILED : LOOKUP_IN_PROGRESS;
        }
        library_code_notify("Warning in velk_thread_create(), using cached DNS entry.", NOTIFY_PWARN,
                            MODULE_THREADS);
    }
    *out = found->address;
    return LOOKUP_FOUND;
}

void velk_dns_cache::request(const char* name, bool wait) {
    if (name == nullptr || name[0] == '\0' || is_ip_literal(name)) {
        return;
    }
    // Allocated before taking the lock so nothing is allocated while cache_lock is held; it is
    // deleted below when the name turns out to be cached already.
    auto* prepared = new entry;
    cut_name(name, prepared->name, sizeof(prepared->name));
    entry* target = nullptr;
    {
        velk_mutex_lock guard(cache_lock);
        entry* existing = find_locked(name);
        if (existing == nullptr) {
            prepared->in_progress = true;
            prepared->next = cache_first;
            cache_first = prepared;
            target = prepared;
            prepared = nullptr;
        } else if (!existing->in_progress) {
            existing->in_progress = true;
            target = existing;
        }
    }
    delete prepared;
    if (target == nullptr) {
        return;  // a lookup of this name is already running
    }
    if (wait) {
        run_lookup(target);
        return;
    }
    auto* job = new (std::nothrow) worker_job{this, target};
    // Counted before the thread starts so reset_for_tests cannot see zero while a worker is about
    // to run; undone below when no thread could be started.
    ++running_workers;
    if (job == nullptr || !velk_thread_start(&velk_dns_cache::worker_main, job)) {
        // No thread: look up here rather than leave the entry marked in progress for ever.
        delete job;
        --running_workers;
        run_lookup(target);
    }
}

void velk_dns_cache::worker_main(void* argument) {
    auto* job = static_cast<worker_job*>(argument);
    job->cache->run_lookup(job->target);
    delete job;
    --running_workers;
}

void velk_dns_cache::run_lookup(entry* target) {
    platform_ipv4_address address;
    // Resolves without cache_lock, so lookup on other threads is never held up by a slow resolver.
    bool found = resolve(target->name, &address);  // the name never changes once the entry exists
    velk_mutex_lock guard(cache_lock);
    target->in_progress = false;
    if (found) {
        target->has_result = true;
        target->address = address;
        target->failed = false;
    } else {
        // has_result and address stay as they were, so a failed refresh keeps the last good
        // address.
        target->failed = true;
    }
}

int velk_dns_cache::lookups_in_progress() {
    return running_workers.load();
}

void velk_dns_cache::set_resolver_for_tests(resolver_function resolver) {
    test_resolver.store(resolver);
}

void velk_dns_cache::reset_for_tests() {
    // Waits only for worker threads; a lookup running with wait on another thread is not counted
    // here.
    while (running_workers.load() > 0) {
        platform_sleep_ms(1);
    }
    velk_mutex_lock guard(cache_lock);
    while (cache_first != nullptr) {
        entry* next = cache_first->next;
        delete cache_first;
        cache_first = next;
    }
    test_resolver.store(nullptr);
}

int socket_helper_do_dns_lookup(const char* name, platform_ipv4_address* out) {
    velk_dns_cache& cache = velk_dns_cache::instance();
    if (cache.lookup(name, out) == velk_dns_cache::LOOKUP_FOUND) {
        cache.request(name, false);
        return 0;
    }
    // An unknown or unresolved name is looked up on this thread. If another thread's lookup of it
    // is already running, request returns at once, and the second lookup answers
    // LOOKUP_IN_PROGRESS (1), which the caller sees as non-zero.
    cache.request(name, true);
    return cache.lookup(name, out);
}

// Tests put this state back through reset_process_state_for_tests().
namespace {
[[maybe_unused]] const bool velk_dns_cache_reset_registered = register_reset_for_tests(
    reset_layer::net, "velk_dns_cache", [] { velk_dns_cache::instance().reset_for_tests(); });
}  // namespace
