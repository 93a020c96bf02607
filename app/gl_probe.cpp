/*
 * Picks an OpenGL attribute list by trying a fixed table of 13 formats, best first, through a
 * caller-supplied support test. Each candidate is turned into a terminated attribute list, every
 * one is probed and logged, and the first accepted list is returned.
 */
#include "app/gl_probe.h"

#include "foundation/log.h"

// The order is the preference: one sample buffer with 9, 4, then 0 samples, then none; within
// each, depth 32, 24, 16. The last entry asks only for RGBA and double buffering.
const gl_candidate GL_CANDIDATES[GL_CANDIDATE_COUNT] = {
    {1, 9, 32}, {1, 9, 24}, {1, 9, 16}, {1, 4, 32}, {1, 4, 24}, {1, 4, 16}, {1, 0, 32},
    {1, 0, 24}, {1, 0, 16}, {0, 0, 32}, {0, 0, 24}, {0, 0, 16}, {0, 0, 0},
};

std::vector<int> gl_attribute_list(const gl_candidate& candidate, const gl_attribute_codes& codes) {
    // Zero fields are left out, not passed as 0: {1, 4, 24} gives rgba, doublebuffer,
    // sample_buffers 1, samples 4, depth_size 24, terminator.
    std::vector<int> list = {codes.rgba, codes.doublebuffer};
    if (candidate.sample_buffers != 0) {
        list.push_back(codes.sample_buffers);
        list.push_back(1);
    }
    if (candidate.samples != 0) {
        list.push_back(codes.samples);
        list.push_back(candidate.samples);
    }
    if (candidate.depth_bits != 0) {
        list.push_back(codes.depth_size);
        list.push_back(candidate.depth_bits);
    }
    list.push_back(codes.terminator);
    return list;
}

std::vector<int> autodetect_gl_config(const gl_attribute_codes& codes,
                                      const std::function<bool(const int* attributes)>& supported) {
    std::vector<int> chosen;
    for (const gl_candidate& candidate : GL_CANDIDATES) {
        std::vector<int> list = gl_attribute_list(candidate, codes);
        // The pointer is valid only during this call, since list is rebuilt each iteration.
        bool ok = supported(list.data());
        if (ok) {
            // Later supported candidates are still probed and logged but never replace the first
            // one kept.
            bool first = chosen.empty();
            if (first) {
                chosen = list;
            }
            if (log_level >= 3) {
                log_printf(
                    "autodetect_gl_config() - success for sample buffers %d, supersample count %d, depth "
                    "buffer %d.%s\n",
                    candidate.sample_buffers, candidate.samples, candidate.depth_bits,
                    first ? " (preferred)" : "");
            }
        } else if (log_level >= 3) {
            log_printf(
                "autodetect_gl_config() - failure for sample buffers %d, supersample count %d, depth buffer "
                "%d.\n",
                candidate.sample_buffers, candidate.samples, candidate.depth_bits);
        }
    }
    if (chosen.empty() && log_level >= 1) {
        log_printf("Error in autodetect_gl_config() - no valid configurations found.\n");
    }
    return chosen;
}

