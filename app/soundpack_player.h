// The sound player the shell's "sound" handler plays through: the main window's soundpack, each
// sound placed where its cause is when a placement is given.
#pragma once

#include "app/placed_sounds.h"
#include "app/shell_ports.h"
#include "audio/velk_soundpack.h"

class soundpack_player : public sound_player_port {
  public:
    explicit soundpack_player(velk_soundpack& pack) : pack_(pack) {}
    // Null: every sound centred. The placement must outlive the player or be taken back first.
    void set_placement(placed_sounds* placement) { placement_ = placement; }
    // The soundpack takes the first word as the name and refuses names that would leave its folders.
    void play(const char* name) override {
        pack_.try_play_sound(name, placement_ != nullptr ? placement_->gains_for(name) : stereo_gains{});
    }

  private:
    velk_soundpack& pack_;
    placed_sounds* placement_ = nullptr;
};
