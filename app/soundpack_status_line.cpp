/*
 * Turns the background updater's status reports into single lines queued on the shell output for
 * the next tick, and keeps the last failure reason so that the same failure again is dropped.
 */
#include "app/soundpack_status_line.h"

#include <cstdio>

void soundpack_status_line::show(const soundpack_update_status& status) {
    char line[256];
    switch (status.kind) {
        case soundpack_update_status::STARTED:
            std::snprintf(line, sizeof line, "Soundpack: fetching %d new or changed sounds.\n",
                          status.files_to_fetch);
            break;
        case soundpack_update_status::FINISHED:
            if (!status.success) {
                // A server that stays away fails the same way every ten minutes: say it once.
                if (failure_known_ && status.reason == failure_shown_) {
                    return;
                }
                failure_known_ = true;
                failure_shown_ = status.reason;
                // %.160s caps the reason so that the whole line fits the 256-byte buffer.
                std::snprintf(line, sizeof line,
                              "Soundpack update failed (%.160s); trying again in ten minutes.\n",
                              status.reason.empty() ? "unknown reason" : status.reason.c_str());
                break;
            }
            // A success ends the run of failures, so the next failure is shown even when its
            // reason is the same.
            failure_known_ = false;
            if (status.files_to_fetch <= 0) {
                return;
            }
            std::snprintf(line, sizeof line, "Soundpack: %d of %d sounds updated.\n", status.files_done,
                          status.files_to_fetch);
            break;
        default:
            return;
    }
    output_.queue_local_text(line);
}
