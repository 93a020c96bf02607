/*
 * Recognises --help and --version among a program's arguments and prints the matching answer.
 * answer_standard_option uses find_standard_option and only reports whether it answered; ending
 * the program is left to the caller.
 */
#include "foundation/standard_options.h"

#include <cstring>

#ifndef QV_RELEASE
// Builds that do not define QV_RELEASE report the release as "unknown".
#define QV_RELEASE "unknown"
#endif

const char* quorvane_release() {
    return QV_RELEASE;
}

standard_option find_standard_option(int argc, const char* const* argv) {
    // The loop starts at 1 to skip the program's name. The first match wins, so "--version --help"
    // answers the version.
    for (int i = 1; i < argc; ++i) {
        if (argv[i] == nullptr)
            continue;
        if (std::strcmp(argv[i], "--help") == 0)
            return standard_option::help;
        if (std::strcmp(argv[i], "--version") == 0)
            return standard_option::version;
    }
    return standard_option::none;
}

bool answer_standard_option(int argc, const char* const* argv, const char* program, const char* usage,
                            FILE* out) {
    switch (find_standard_option(argc, argv)) {
        case standard_option::none:
            return false;
        case standard_option::help:
            std::fputs(usage, out);
            std::fputs(
                "  --help       print this help and exit\n"
                "  --version    print the version and exit\n",
                out);
            break;
        case standard_option::version:
            std::fprintf(out, "%s (Quorvane) %s\n", program, quorvane_release());
            break;
    }
    // The flush makes the answer appear even if the caller ends the program at once.
    std::fflush(out);
    return true;
}
