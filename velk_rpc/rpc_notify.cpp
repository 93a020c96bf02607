/*
 * Small helpers for the RPC layer: printf-style notifications, case-insensitive comparison of
 * whitespace-ended tokens, token length, and a one-time redirect of protobuf's log into the
 * notification system.
 */
#include "velk_rpc/rpc_notify.h"

#include <google/protobuf/stubs/logging.h>

#include <cstdio>
#include <string>

void rpc_notify(int flags, int module, const char* format, ...) {
    char text[6000];
    va_list args;
    va_start(args, format);
    // Formatted text longer than 5999 characters is cut off by vsnprintf.
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    library_code_notify(text, flags, module);
}

namespace {
bool ends_token(char c) {
    return c == 0 || c == ' ' || c == '\t' || c == '\n';
}
char fold(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
}  // namespace

bool rpc_token_equal(const char* a, const char* b) {
    if (a == nullptr || b == nullptr)
        return false;
    // Only ASCII letters are folded. A token ends at NUL, space, tab or newline.
    for (int i = 0; i < 400; i++) {
        const bool end_a = ends_token(a[i]);
        const bool end_b = ends_token(b[i]);
        if (end_a || end_b)
            return end_a && end_b;
        if (fold(a[i]) != fold(b[i]))
            return false;
    }
    // Tokens that match for their first 400 characters count as equal.
    return true;
}

int rpc_token_length(const char* text) {
    int n = 0;
    while (!ends_token(text[n])) n++;
    return n;
}

namespace {
void protobuf_log_handler(google::protobuf::LogLevel level, const char* file, int line,
                          const std::string& message) {
    // Protobuf errors and anything more severe become warnings. Lower levels become info notices.
    const int flags = level >= google::protobuf::LOGLEVEL_ERROR ? NOTIFY_PWARN : NOTIFY_INFO;
    rpc_notify(flags, MODULE_RPC_CHANNEL_INTERFACE, "protobuf: %s", message.c_str());
}
}  // namespace

void velk_rpc_route_protobuf_log() {
    // The handler is installed only once, on the first call.
    static bool routed = false;
    if (routed)
        return;
    routed = true;
    google::protobuf::SetLogHandler(&protobuf_log_handler);
}
