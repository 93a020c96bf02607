#pragma once
// Host name to IPv4 address, with a process-wide cache. The first lookup of a name waits for the
// resolver on the caller's thread; later lookups answer from the cache at once and refresh it on a
// short-lived worker thread, so a reconnect never waits and a failed refresh keeps the last good
// address. All cache state is under one mutex; the resolver runs outside it.

#include "platform/socket.h"

class velk_dns_cache {
  public:
    // Results of lookup.
    enum lookup_result : int {
        LOOKUP_FOUND = 0,        // address available
        LOOKUP_IN_PROGRESS = 1,  // a lookup runs and no address is known yet
        LOOKUP_FAILED = 2,       // the last lookup failed and no address is known (also a null name)
        LOOKUP_NOT_CACHED = 3,   // the name is not in the cache
    };

    static velk_dns_cache& instance();

    // Dotted-quad text: exactly 3 dots, 4 to 12 digits, every part a decimal number <= 255.
    static bool is_ip_literal(const char* text);
    // Direct resolution without the cache: a literal is converted, anything else goes to the
    // system resolver (IPv4 results only).
    static bool resolve(const char* text, platform_ipv4_address* out);

    int lookup(const char* name, platform_ipv4_address* out);
    // Makes sure a lookup of name runs: on this thread (wait) or on a worker thread.
    void request(const char* name, bool wait);

    // Tests only: empties the cache (no worker may be running) and restores the resolver.
    void reset_for_tests();
    // Tests only: replaces the resolver used for names that are not literals (null: the system's).
    using resolver_function = bool (*)(const char* name, platform_ipv4_address* out);
    void set_resolver_for_tests(resolver_function resolver);
    // Tests only: number of lookups still running (worker threads not yet finished).
    int lookups_in_progress();

    // One cached name (defined with the cache's code).
    struct entry;

  private:
    struct worker_job;

    velk_dns_cache() = default;
    entry* find_locked(const char* name);
    void run_lookup(entry* target);
    static void worker_main(void* job);
};

// The game connection's lookup: 0 with *out filled, non-zero when no address is available. A
// cached name answers at once and is refreshed in the background; an unknown one waits.
int socket_helper_do_dns_lookup(const char* name, platform_ipv4_address* out);
