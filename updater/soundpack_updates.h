// Starts the soundpack updater for a soundpack folder and ends it with its owner. The sound player
// (audio/) and the updater never see each other: they share only the folder, and the shell starts
// this next to the player.
#pragma once

#include "foundation/soundpack_update_status.h"

class velk_soundpack_updater;

class soundpack_updates {
  public:
    soundpack_updates() = default;
    ~soundpack_updates();  // asks a started updater to end (it frees itself); frees one never started
    soundpack_updates(const soundpack_updates&) = delete;
    soundpack_updates& operator=(const soundpack_updates&) = delete;

    // soundpack_folder: the local soundpack ("<configuration directory>/soundpack"); null when there
    // is none. host may carry ":port". The listener hears the player-visible news on the
    // user-interface thread. Logs and returns false when already started or without a folder.
    bool start(bool verbose, const char* soundpack_folder, const char* host, const char* remote_path,
               const char* manifest_name, soundpack_update_listener listener);
    velk_soundpack_updater* updater() const { return updater_; }

  private:
    velk_soundpack_updater* updater_ = nullptr;
};
