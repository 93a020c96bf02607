#pragma once
// The software mixer behind the audio output: sums every playing object into 16-bit stereo and passes
// the sums through a soft limiter. Process-wide, like the output stream it serves.
//
// Four lists: incoming (new objects, incoming mutex), active (touched only by the mixer, under the
// mixer mutex), finished (local to one mix call) and disposal (finished objects waiting for the
// user-interface thread, disposal mutex). Lock order: the mixer mutex first; the other two are held
// only briefly. mix() never allocates or frees.

#include <atomic>
#include <cstdint>

#include "foundation/thread.h"

class velk_audio_object;

class velk_audio_mixer {
  public:
    static velk_audio_mixer& instance();

    // The limiter curve: identity up to 16383, then flatter segments, never above 32767 in magnitude.
    static int limit(int sum);

    // User-interface thread: queue an object for playing (collecting finished ones first while the
    // mixer runs). The mixer owns it from now on.
    void queue(velk_audio_object* object);
    // User-interface thread: destroy finished objects; with the mixer stopped, destroy everything.
    void collect_finished();

    // Audio thread: `frames` interleaved stereo frames into `out`.
    void mix(int16_t* out, int frames);

    bool running() const { return running_.load(); }
    void set_running(bool running) { running_.store(running); }

    // Objects on each list (for tests and statistics).
    int incoming_count();
    int active_count();
    int disposal_count();

    // Tests only: stop and destroy every object.
    void reset_for_tests();

  private:
    velk_audio_mixer() = default;
    static int count_list(velk_audio_object* head);
    static void destroy_list(velk_audio_object* head);
    velk_audio_object* take_incoming();
    velk_audio_object* take_disposal();

    std::atomic<bool> running_{false};
    velk_mutex mixer_mutex_;
    velk_mutex incoming_mutex_;
    velk_mutex disposal_mutex_;
    velk_audio_object* incoming_ = nullptr;
    velk_audio_object* active_ = nullptr;
    velk_audio_object* disposal_ = nullptr;
};
