#include "platform/browser.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/thread.h"

extern char** environ;

namespace {

bool address_acceptable(const char* url) {
    if (!url || !url[0] || url[0] == '-')
        return false;
    for (const char* p = url; *p; p++)
        if (static_cast<unsigned char>(*p) < 32 || *p == 127)
            return false;
    return true;
}

// The handler exits quickly after handing the address over; reap it away from the caller.
void reap_child(void* pid_as_pointer) {
    pid_t pid = static_cast<pid_t>(reinterpret_cast<intptr_t>(pid_as_pointer));
    int status = 0;
    waitpid(pid, &status, 0);
}

}  // namespace

bool platform_open_url(const char* url) {
    if (!address_acceptable(url))
        return false;
    // The address is one argument vector entry: no shell ever sees it.
    char program[] = "xdg-open";
    char* argv[] = {program, const_cast<char*>(url), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, program, nullptr, nullptr, argv, environ) != 0)
        return false;
    if (!platform_thread_start_detached(reap_child, reinterpret_cast<void*>(static_cast<intptr_t>(pid)))) {
        int status = 0;
        waitpid(pid, &status, WNOHANG);
    }
    return true;
}
