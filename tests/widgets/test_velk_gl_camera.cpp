/*
 * Checks the camera defaults and apparent_size_pixels: size * 57.3 / distance, scaled by client
 * width / fov, with distance clamped to at least 1.
 */
#include "widgets/core/velk_gl_camera.h"

#include <gtest/gtest.h>

TEST(velk_gl_camera, defaults_and_apparent_size_use_the_client_width) {
    velk_gl_camera camera;
    EXPECT_DOUBLE_EQ(camera.fov, 45.0);
    EXPECT_DOUBLE_EQ(camera.near_plane, 1.0);
    EXPECT_DOUBLE_EQ(camera.far_plane, 100.0);
    EXPECT_DOUBLE_EQ(camera.eye.z, 2.0);
    EXPECT_DOUBLE_EQ(camera.up.y, 1.0);
    // Distance 10 from the eye: 1 * 57.3 / 10 * 900 / 45.
    EXPECT_NEAR(camera.apparent_size_pixels({0.0, 0.0, -8.0}, 1.0, 900), 57.3 / 10.0 * 900.0 / 45.0, 1e-9);
    // Closer than one unit counts as one.
    EXPECT_NEAR(camera.apparent_size_pixels({0.0, 0.0, 1.5}, 2.0, 450), 2.0 * 57.3 * 450.0 / 45.0, 1e-9);
    // A non-positive size gives an aspect of 1 instead of dividing by zero.
    EXPECT_DOUBLE_EQ(velk_gl_camera::aspect(0, -5), 1.0);
    EXPECT_DOUBLE_EQ(velk_gl_camera::aspect(800, 400), 2.0);
}
