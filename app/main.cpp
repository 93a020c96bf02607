// The quorvane executable: answers --help and --version without opening a window; otherwise the
// toolkit creates velk_wx and runs its event loop.
#include <wx/app.h>

#include <cstdio>
#include <string>

#include "app/session_replay.h"
#include "app/velk_wx.h"
#include "foundation/standard_options.h"

// The NO_MAIN form leaves main to this file, so options are answered before the toolkit starts.
wxIMPLEMENT_APP_NO_MAIN(velk_wx);

namespace {
const char* const usage_text =
    "usage: quorvane [-l LAUNCHER_VERSION] [-n] [--replay FILE [--speed N] [--dry-run]]\n"
    "  -l VERSION     the version of the launcher that started the client (shown by Help / About)\n"
    "  -n             started by an old launcher\n"
    "  --replay FILE  play a session recorded by qvtalk --record instead of connecting\n"
    "  --speed N      play it N times as fast (default 1, the recorded pace)\n"
    "  --dry-run      run the character's triggers, watches and scripts and show what they would send\n"
    "  Other arguments are written to the debug log and otherwise ignored.\n";
}  // namespace

int main(int argc, char** argv) {
    // When this returns true the option has been answered, and the process ends with status 0
    // without entering wx.
    if (answer_standard_option(argc, argv, "quorvane", usage_text))
        return 0;
    replay_request replay;
    std::string error;
    // A malformed replay request sends the error and the usage to standard error and exits with
    // status 2, before any window exists.
    if (!read_replay_request(argc, argv, &replay, &error)) {
        std::fprintf(stderr, "quorvane: %s\n%s", error.c_str(), usage_text);
        return 2;
    }
    // wxEntry gets the unchanged argc and argv and runs the toolkit until it returns the exit
    // status.
    return wxEntry(argc, argv);
}
