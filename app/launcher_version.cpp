/*
 * Walks the command line once, carrying one pending flag from each argument to the next. "-l"
 * makes the following argument the launcher version, "-n" marks an old launcher, and anything else
 * is only logged when the log level is above 1. Each match overwrites the global launcher_version
 * buffer, so the last one wins.
 */
#include "app/launcher_version.h"

#include <cstring>

#include "foundation/log.h"
#include "foundation/text_util.h"

char launcher_version[LAUNCHER_VERSION_MAX + 1] = "";

void parse_command_line(int argc, const char* const* argv) {
    bool expect_version = false;
    for (int i = 0; i < argc; ++i) {
        // A null entry is read as an empty string, so logging and comparisons always get a string.
        const char* arg = argv[i] != nullptr ? argv[i] : "";
        bool trace = log_level > 1;
        if (i == 0) {
            if (trace) {
                log_printf("DEBUG - Command line executable name:  %s\n", arg);
            }
        } else if (word_equal(arg, "-l")) {
            if (trace) {
                log_printf("DEBUG - Command line launcher flag:    %s\n", arg);
            }
            expect_version = true;
            // Skipping the reset at the bottom keeps the flag alive for exactly the next argument.
            continue;
        } else if (expect_version) {
            if (trace) {
                log_printf("DEBUG - Command line launcher version: %s\n", arg);
            }
            // The copy is bounded by the buffer's size, LAUNCHER_VERSION_MAX plus the terminator.
            safe_strcpy(launcher_version, arg, sizeof launcher_version);
        } else if (std::strcmp(arg, "-n") == 0) {
            if (trace) {
                log_printf("DEBUG - Command line old launcher:     %s\n", arg);
            }
            safe_strcpy(launcher_version, "(old style launcher)", sizeof launcher_version);
        } else if (trace) {
            log_printf("DEBUG - Unknown command line arg:      %s\n", arg);
        }
        expect_version = false;
    }
}
