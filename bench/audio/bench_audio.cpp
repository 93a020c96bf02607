// Decode time of a 10-second stereo effect, and the mixer's cost per 1024-frame callback with 32
// active playouts (the callback's budget is 1024 / 44100 s = 23.2 ms).
#include <benchmark/benchmark.h>

#include <vector>

#include "audio/velk_audio_buffer.h"
#include "audio/velk_audio_mixer.h"
#include "audio/velk_audio_object.h"
#include "audio/velk_oggdec_buffer.h"
#include "foundation/log.h"

static void BM_decode_ten_second_stereo(benchmark::State& state) {
    for (auto _ : state) {
        velk_oggdec_buffer decoder;
        int result = decoder.decode_from_file(QV_BENCH_SOUND, 1764000);
        if (result != 0) {
            state.SkipWithError("decode failed");
            break;
        }
        benchmark::DoNotOptimize(decoder.buffer()->samples());
    }
}
BENCHMARK(BM_decode_ten_second_stereo)->Unit(benchmark::kMillisecond);

namespace {

// Plays its buffer over and over, so the mixer keeps 32 sources for as long as the benchmark runs.
class looping_playout : public velk_audio_object {
  public:
    explicit looping_playout(velk_audio_buffer* buffer, int64_t start) : buffer_(buffer), position_(start) {}
    int next_frame(int* left, int* right) override {
        if (position_ >= buffer_->frames()) {
            position_ = 0;
        }
        *left = buffer_->samples()[2 * position_];
        *right = buffer_->samples()[2 * position_ + 1];
        ++position_;
        return 1;
    }

  private:
    velk_audio_buffer* buffer_;
    int64_t position_;
};

}  // namespace

static void BM_mix_1024_frames_32_playouts(benchmark::State& state) {
    velk_audio_mixer& mixer = velk_audio_mixer::instance();
    mixer.reset_for_tests();
    mixer.set_running(true);
    const int64_t frames = 44100;
    auto* samples = new int16_t[frames * 2];
    for (int64_t i = 0; i < frames * 2; ++i) {
        samples[i] = static_cast<int16_t>((i * 37) % 20000 - 10000);
    }
    velk_audio_buffer* buffer = velk_audio_buffer::create(44100, 2, frames * 2, samples);
    for (int i = 0; i < 32; ++i) {
        mixer.queue(new looping_playout(buffer, i * 1000));
    }
    std::vector<int16_t> out(2 * 1024);
    for (auto _ : state) {
        mixer.mix(out.data(), 1024);
        benchmark::DoNotOptimize(out.data());
    }
    mixer.reset_for_tests();
    buffer->release();
}
BENCHMARK(BM_mix_1024_frames_32_playouts)->Unit(benchmark::kMicrosecond);
