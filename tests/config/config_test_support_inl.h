/*
 * Runs a save under a lowered RLIMIT_FSIZE soft limit, with SIGXFSZ ignored so that an oversized
 * write fails instead of ending the process. Both the limit and the signal handler are put back
 * afterwards.
 */
#pragma once
// Template part of config_test_support.h.

#include <sys/resource.h>

#include <csignal>

template <typename Save>
bool with_file_size_limit(long limit, Save save) {
    struct rlimit before {};
    getrlimit(RLIMIT_FSIZE, &before);
    struct rlimit limited = before;
    limited.rlim_cur = static_cast<rlim_t>(limit);
    void (*old_handler)(int) = signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &limited);
    bool result = save();
    setrlimit(RLIMIT_FSIZE, &before);
    signal(SIGXFSZ, old_handler);
    return result;
}
