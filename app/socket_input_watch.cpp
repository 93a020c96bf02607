#include "app/socket_input_watch.h"

#include <algorithm>

#include <wx/evtloop.h>
#include <wx/evtloopsrc.h>

struct socket_input_watch::watched_descriptor {
    platform_socket descriptor = platform_socket_invalid;
#if wxUSE_EVENTLOOP_SOURCE
    std::unique_ptr<wxEventLoopSource> source;
#endif
};

#if wxUSE_EVENTLOOP_SOURCE
struct socket_input_watch::handler : wxEventLoopSourceHandler {
    explicit handler(socket_input_watch& owner) : owner(owner) {}
    void OnReadWaiting() override { owner.fired(); }
    void OnWriteWaiting() override {}
    // A descriptor closed under the watch: the next pass finds out what happened to its socket.
    void OnExceptionWaiting() override { owner.fired(); }
    socket_input_watch& owner;
};
#else
struct socket_input_watch::handler {};
#endif

socket_input_watch::socket_input_watch(std::function<void()> wake)
    : wake_(std::move(wake)), handler_(std::make_unique<handler>(*this)) {}

socket_input_watch::~socket_input_watch() {
    disarm();
}

bool socket_input_watch::available() {
    return wxUSE_EVENTLOOP_SOURCE != 0;
}

void socket_input_watch::arm(const std::vector<platform_socket>& descriptors) {
#if wxUSE_EVENTLOOP_SOURCE
    const bool same =
        watched_.size() == descriptors.size() &&
        std::equal(watched_.begin(), watched_.end(), descriptors.begin(),
                   [](const watched_descriptor& w, platform_socket d) { return w.descriptor == d; });
    if (same)
        return;
    disarm();
    for (platform_socket descriptor : descriptors) {
        watched_descriptor watch;
        watch.descriptor = descriptor;
        watch.source.reset(wxEventLoopBase::AddSourceForFD(descriptor, handler_.get(), wxEVENT_SOURCE_INPUT));
        if (watch.source == nullptr) {
            // Not watched: the window ticks read it.
            continue;
        }
        watched_.push_back(std::move(watch));
    }
#else
    (void)descriptors;
#endif
}

void socket_input_watch::disarm() {
    watched_.clear();
}

// The toolkit calls this from the watch itself; removing the watch there is allowed, and nothing of
// this object is touched after the wake function, which may arm the watch again.
void socket_input_watch::fired() {
    if (watched_.empty())
        return;
    disarm();
    wake_();
}
