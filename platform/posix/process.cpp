#include "platform/process.h"

#include <sys/resource.h>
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
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

bool platform_executable_path(std::string* out) {
    char path[4096];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0 || !out)
        return false;
    out->assign(path, static_cast<size_t>(n));
    return true;
}

std::vector<std::string> platform_arguments(int argc, char** argv) {
    std::vector<std::string> arguments;
    for (int i = 0; i < argc && argv && argv[i]; ++i)
        arguments.emplace_back(argv[i]);
    return arguments;
}
