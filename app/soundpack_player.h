// The sound player the shell's "sound" handler plays through: the main window's soundpack.
#pragma once

#include "app/shell_ports.h"
#include "audio/velk_soundpack.h"

class soundpack_player : public sound_player_port {
  public:
    explicit soundpack_player(velk_soundpack& pack) : pack_(pack) {}
    // The soundpack takes the first word as the name and refuses names that would leave its folders.
    void play(const char* name) override { pack_.play(name); }

  private:
    velk_soundpack& pack_;
};
