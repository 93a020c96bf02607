#pragma once
// What the player may see of a soundpack update: one line when a run starts fetching files, a few
// progress steps, and its outcome. Delivered on the user-interface thread through the event queue.

#include <functional>
#include <string>

struct soundpack_update_status {
    enum kind_type : int {
        STARTED = 1,   // files_to_fetch files (bytes_to_fetch bytes) will be downloaded
        PROGRESS = 2,  // percent of the bytes arrived; at most one per progress_interval_ms
        FINISHED = 3,  // the run ended: success, or failure with reason
    };

    kind_type kind = STARTED;
    int files_to_fetch = 0;
    int files_done = 0;
    int files_failed = 0;
    double bytes_to_fetch = 0;
    int percent = 0;
    bool success = false;
    std::string reason;  // failure reason for FINISHED
};

using soundpack_update_listener = std::function<void(const soundpack_update_status&)>;
