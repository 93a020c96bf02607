#pragma once
// The globes' layers uploaded to OpenGL once, as display lists, and called every frame. A list is
// keyed by the mesh and layer and checked against the mesh's serial, so a new globe built at the
// address of a deleted one is uploaded afresh; lists not drawn for a while are deleted.
// Every call needs the owning window's context current. A layer that is a closed, consistently wound
// surface is drawn with its back faces culled while the camera is outside it (the same picture for
// half the rasterising).

#include <cstddef>
#include <cstdint>
#include <map>
#include <utility>

#include "displays/globe_faces.h"

class gl_mesh;

class globe_gl_lists {
  public:
    globe_gl_lists() = default;
    globe_gl_lists(const globe_gl_lists&) = delete;
    globe_gl_lists& operator=(const globe_gl_lists&) = delete;

    // Draws the layer's triangles (colour, normal, position per vertex); false when the layer does
    // not exist or a list could not be made (then nothing is drawn). `camera_distance` is the
    // camera's distance from the globe's centre, in the mesh's units.
    bool draw(const gl_mesh& globe, int layer, double camera_distance);
    // After each frame: deletes the lists that no frame has drawn for `idle_frames_limit` frames.
    void end_frame();
    // Deletes every list.
    void clear();
    size_t held() const { return lists_.size(); }
    long long uploads() const { return uploads_; }
    // Culling on (the default) or off, for the checks that both draw the same picture.
    void set_face_culling(bool on) { face_culling_ = on; }
    long long culled_draws() const { return culled_draws_; }

    static constexpr int idle_frames_limit = 400;  // 20 s at the 50 ms repaint

  private:
    struct entry {
        uint64_t serial = 0;
        unsigned list = 0;
        int idle_frames = 0;
        globe_faces faces;
    };
    std::map<std::pair<const gl_mesh*, int>, entry> lists_;
    long long uploads_ = 0;
    long long culled_draws_ = 0;
    bool face_culling_ = true;
};
