// The panning figures: where a bearing puts a sound between the speakers, how much softer behind and
// far away, and the sweep's order and pitches.
#include "audio/sound_placement.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Each case gives a bearing in degrees, a distance and whether placement is on, with the third
// argument held at 1.0. Both gains must land within 0.01 of the figures, so 90 and 270 must mirror
// each other, and -90 must give the same gains as 270.
TEST(sound_placement, a_bearing_pans_and_distance_softens) {
    const struct {
        double bearing, distance;
        bool on;
        float left, right;
        const char* what;
    } cases[] = {
        {0, 1, true, 1.0f, 1.0f, "ahead, near: as recorded"},
        {90, 1, true, 0.0f, 0.85f, "right"},
        {270, 1, true, 0.85f, 0.0f, "left"},
        {-90, 1, true, 0.85f, 0.0f, "left, as a negative bearing"},
        {180, 1, true, 0.7f, 0.7f, "behind: centred, softer"},
        {30, 1, true, 0.53f, 0.98f, "a little right"},
        {0, 2, true, 0.5f, 0.5f, "twice as far: half"},
        {0, 100, true, 0.25f, 0.25f, "far away: never below a quarter"},
        {90, 100, false, 1.0f, 1.0f, "placement off"},
    };
    for (const auto& c : cases) {
        const stereo_gains gains = placed_gains(c.bearing, c.distance, 1.0, c.on);
        EXPECT_NEAR(gains.left, c.left, 0.01) << c.what;
        EXPECT_NEAR(gains.right, c.right, 0.01) << c.what;
    }
    // A NaN bearing must yield a default-constructed stereo_gains, not gains computed from NaN.
    EXPECT_EQ(placed_gains(std::nan(""), 1, 1, true), stereo_gains{}) << "a bearing that is no number";
}

TEST(sound_placement, the_sweep_goes_left_to_right_higher_the_nearer) {
    // The place with a NaN distance is dropped, leaving four tones. The expected order runs by
    // bearing, -90, 0, 90, 180, and the expected pitches fit 1200 Hz divided by distance: distance
    // 2 gives 600, distance 4 gives 300. start_ms steps by the 150 argument and length_ms equals
    // the 90 argument.
    const std::vector<sweep_tone> tones =
        plan_sweep({{90, 1}, {-90, 2}, {0, 4}, {180, 1}, {45, std::nan("")}}, 1.0, 150, 90, 12);
    ASSERT_EQ(tones.size(), 4u);
    const double frequencies[] = {600, 300, 1200, 1200};
    const float rights[] = {0.0f, 1.0f, 0.85f, 0.7f};
    for (size_t i = 0; i < tones.size(); ++i) {
        EXPECT_NEAR(tones[i].frequency, frequencies[i], 0.5) << i;
        EXPECT_NEAR(tones[i].gains.right, rights[i], 0.01) << i;
        EXPECT_EQ(tones[i].start_ms, int(i) * 150);
        EXPECT_EQ(tones[i].length_ms, 90);
    }
    // With the last argument at 2, only two of the three tones are kept. By the message, these are
    // the nearest ones, at distances 1 and 2.
    EXPECT_EQ(plan_sweep({{0, 1}, {0, 5}, {0, 2}}, 1.0, 150, 90, 2).size(), 2u) << "the nearest kept";
    // 1200 / 1000 would give 1.2 Hz, so the expected 200 is a floor. The omitted arguments take
    // their defaults.
    EXPECT_NEAR(plan_sweep({{0, 1000}}, 1.0)[0].frequency, 200, 0.5) << "never below 200 Hz";
}

}  // namespace
