/*
 * Reports facts about processes and runs helper programs. platform_process_start_time reads a
 * start time from /proc. platform_run_program spawns a program with its standard streams on
 * /dev/null and polls for its exit. Two setters store a function pointer that a signal handler
 * then calls, on SIGINT or SIGTERM, or on SIGUSR1 or SIGUSR2.
 */
#include "platform/process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int platform_process_id() {
    return static_cast<int>(getpid());
}

bool platform_process_start_time(int pid, uint64_t* start) {
    if (pid <= 0 || !start)
        return false;
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", pid);
    FILE* file = std::fopen(path, "r");
    if (!file)
        return false;
    char line[1024];
    // At most 1023 bytes are read, leaving room for the terminating zero stored next.
    size_t n = std::fread(line, 1, sizeof line - 1, file);
    std::fclose(file);
    line[n] = 0;
    // The command name in parentheses may hold blanks and ")": the fields follow the last ")".
    const char* p = std::strrchr(line, ')');
    if (!p)
        return false;
    // After ")": state is field 3; the start time is field 22.
    for (int field = 2; field < 22; ++field) {
        p = std::strchr(p + 1, ' ');
        if (!p)
            return false;
    }
    char* end = nullptr;
    unsigned long long value = std::strtoull(p + 1, &end, 10);
    if (end == p + 1)
        return false;
    *start = value;
    return true;
}

double platform_process_cpu_seconds() {
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) != 0)
        return 0;
    // User plus system time: 1 s 600000 µs user and 0 s 500000 µs system give 2.1.
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

bool platform_executable_path(std::string* out) {
    char path[4096];
    // readlink adds no terminating zero, so the count n sets the length.
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0 || !out)
        return false;
    out->assign(path, static_cast<size_t>(n));
    return true;
}

extern char** environ;

int platform_run_program(const std::vector<std::string>& argv, int timeout_ms) {
    if (argv.empty())
        return -1;
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (int fd = 0; fd <= 2; ++fd)
        posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
    pid_t pid = -1;
    int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return -1;
    // Checks every 10 ms: a timeout_ms of 1000 allows 101 checks before -1, and a timeout of 0 or
    // less gives one check. An exit by signal also gives -1.
    for (int waited = 0;; waited += 10) {
        int status = 0;
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (done < 0 || waited >= timeout_ms)
            return -1;
        timespec pause{0, 10 * 1000 * 1000};
        nanosleep(&pause, nullptr);
    }
}

std::vector<std::string> platform_arguments(int argc, char** argv) {
    std::vector<std::string> arguments;
    for (int i = 0; i < argc && argv && argv[i]; ++i)
        arguments.emplace_back(argv[i]);
    return arguments;
}

namespace {

// Each pointer is stored before the matching sigaction, so an arriving signal finds it set; the
// stored functions run in signal context.
void (*stop_handler)() = nullptr;
void (*pause_handler)(bool) = nullptr;

void on_stop_signal(int) {
    if (stop_handler)
        stop_handler();
}

void on_pause_signal(int number) {
    // SIGUSR1 passes true and SIGUSR2 passes false.
    if (pause_handler)
        pause_handler(number == SIGUSR1);
}

}  // namespace

void platform_on_stop_request(void (*handler)()) {
    stop_handler = handler;
    // Without SA_RESTART: a wait in progress ends with EINTR, so the loop sees the flag at once.
    struct sigaction action {};
    action.sa_handler = on_stop_signal;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

bool platform_on_pause_signals(void (*handler)(bool paused)) {
    pause_handler = handler;
    struct sigaction action {};
    action.sa_handler = on_pause_signal;
    sigaction(SIGUSR1, &action, nullptr);
    sigaction(SIGUSR2, &action, nullptr);
    return true;
}
