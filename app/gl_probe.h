// The OpenGL pixel-format probe run at boot: the first format the display supports is kept as the
// attribute list of every OpenGL window of the game displays.
#pragma once

#include <functional>
#include <vector>

struct gl_candidate {
    int sample_buffers;
    int samples;
    int depth_bits;
};

constexpr int GL_CANDIDATE_COUNT = 13;
extern const gl_candidate GL_CANDIDATES[GL_CANDIDATE_COUNT];

// Builds the attribute list of a candidate with the toolkit's attribute codes.
struct gl_attribute_codes {
    int rgba, doublebuffer, sample_buffers, samples, depth_size, terminator;
};
std::vector<int> gl_attribute_list(const gl_candidate& candidate, const gl_attribute_codes& codes);

// Probes every candidate (all 13, so the log shows the whole table) and returns the first supported
// attribute list, empty when none is supported.
std::vector<int> autodetect_gl_config(const gl_attribute_codes& codes,
                                      const std::function<bool(const int* attributes)>& supported);

