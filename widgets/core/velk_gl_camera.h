// The camera of an OpenGL display: field of view, clip planes, eye, centre and up vector.
#pragma once

struct velk_gl_vector {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

struct velk_gl_camera {
    double fov = 45.0;
    double near_plane = 1.0;
    double far_plane = 100.0;
    velk_gl_vector eye{0.0, 0.0, 2.0};
    velk_gl_vector centre{0.0, 0.0, 0.0};
    velk_gl_vector up{0.0, 1.0, 0.0};

    // On-screen size in pixels of an object of `size` at `point`, for a window `client_width` wide:
    // size * 57.3 / max(1, distance from eye) * client_width / fov.
    double apparent_size_pixels(const velk_gl_vector& point, double size, int client_width) const;
    // Client width / client height, each at least 1.
    static double aspect(int client_width, int client_height);
};
