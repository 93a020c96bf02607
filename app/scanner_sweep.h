// The sweep key: one short tone per thing in the spoken scanner's list, from left to right as seen
// from the ship (from north's point of view on foot), higher the nearer (audio/sound_placement.h).
#pragma once

#include <vector>

#include "audio/sound_placement.h"

class spoken_scanner;

// The tones for what the scanner lists now; none when it lists nothing.
std::vector<sweep_tone> scanner_sweep_tones(spoken_scanner& scanner);

// Queues the tones with the mixer when the sound output runs; false (nothing queued) when it does
// not or there is nothing to sweep.
bool play_sweep(const std::vector<sweep_tone>& tones);
