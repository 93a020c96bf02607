// The soundpack updater runs in the background for minutes at a time; the player sees only that it
// started, how it ended, or why it failed, never its progress steps, so the game text is not buried.
#include <cstdio>

#include "app/velk_mw_core.h"

void velk_mw_core::show_soundpack_status(const soundpack_update_status& status) {
    char line[256];
    switch (status.kind) {
        case soundpack_update_status::STARTED:
            std::snprintf(line, sizeof line, "Soundpack: fetching %d new or changed sounds.\n",
                          status.files_to_fetch);
            break;
        case soundpack_update_status::FINISHED:
            if (!status.success) {
                // A server that stays away fails the same way every ten minutes: say it once.
                if (soundpack_failure_known_ && status.reason == soundpack_failure_shown_) {
                    return;
                }
                soundpack_failure_known_ = true;
                soundpack_failure_shown_ = status.reason;
                std::snprintf(line, sizeof line,
                              "Soundpack update failed (%.160s); trying again in ten minutes.\n",
                              status.reason.empty() ? "unknown reason" : status.reason.c_str());
                break;
            }
            soundpack_failure_known_ = false;
            if (status.files_to_fetch <= 0) {
                return;
            }
            std::snprintf(line, sizeof line, "Soundpack: %d of %d sounds updated.\n", status.files_done,
                          status.files_to_fetch);
            break;
        default:
            return;
    }
    queue_local_text(line);
}
