/*
 * Derives window measures from the camera: an object's on-screen size from its distance to the eye
 * and the field of view, and the client area's aspect ratio.
 */
#include "widgets/core/velk_gl_camera.h"

#include <algorithm>
#include <cmath>

double velk_gl_camera::apparent_size_pixels(const velk_gl_vector& point, double size,
                                            int client_width) const {
    const double dx = point.x - eye.x, dy = point.y - eye.y, dz = point.z - eye.z;
    const double distance = std::max(1.0, std::sqrt(dx * dx + dy * dy + dz * dz));
    const double field = fov != 0.0 ? fov : 45.0;
    // Eye at (0,0,2), point at the origin, size 1, width 900, fov 45: 57.3 / 2 * 900 / 45 = 573
    // pixels.
    return size * 57.3 / distance * double(client_width) / field;
}

double velk_gl_camera::aspect(int client_width, int client_height) {
    return double(std::max(1, client_width)) / double(std::max(1, client_height));
}
