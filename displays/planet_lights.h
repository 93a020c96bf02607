#pragma once
// The light sources of a star system view and the (up to eight) GL lights that light one planet.
//
// Sources are the root of the centre body's tree and, along the path from the root down to the centre
// body, every child of those bodies, each only when its light output is above zero. For each planet
// the sources are ranked by light output over squared distance in the plane; a source a hundred
// thousand times fainter (in that key) than the brightest gives no light at all, a planet that is itself
// a source lights itself through the ambient term, and the rest take GL lights 0 to 7 in rank order.

#include <vector>

#include "widgets/core/velk_gl_camera.h"

class Body;

constexpr int GL_LIGHT_SLOTS = 8;
// A star system names its own light sources, and each planet ranks all of them: a system with
// thousands would cost planets x sources every frame. Beyond this many only the brightest light
// anything (a real system has a few stars).
constexpr int MOST_LIGHT_SOURCES = 32;

struct light_source {
    const Body* body = nullptr;
    double output = 0;  // Body::light_output()
};

// At most MOST_LIGHT_SOURCES: when there are more, the brightest, brightest first.
std::vector<light_source> collect_light_sources(const Body& centre);

struct gl_light_setting {
    int slot = 0;
    float position[4] = {0, 0, 0, 1};  // camera-relative, w = 1: a point light
    float diffuse[4] = {0, 0, 0, 1};
};

struct planet_lighting {
    bool apply = false;  // false without sources: the GL light state stays as it was
    float ambient[4] = {0.1f, 0.1f, 0.1f, 1.0f};
    std::vector<gl_light_setting> lights;  // slots 0, 1, ... in order
    int first_unused_slot = 0;             // lights from here to 7 are disabled
};

// `camera` is the world position of the camera (sources are placed at (x - cx, y - cy, -cz)).
planet_lighting light_planet(const Body& planet, const std::vector<light_source>& sources,
                             velk_gl_vector camera);
