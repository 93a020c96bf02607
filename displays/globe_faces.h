#pragma once
// Whether a globe layer's back faces may be skipped when drawn: a closed surface whose triangles all
// turn the same way hides every triangle facing away from a camera outside it behind one facing the
// camera, so culling those changes no pixel and halves what the renderer rasterises.

class gl_mesh;

// Which faces of a layer a renderer may cull: none (an open or inconsistently wound surface, a bad
// index, a degenerate triangle), the clockwise ones (counter-clockwise seen from outside, enclosing a
// positive volume) or the counter-clockwise ones (wound the other way round).
enum class cullable_faces { none, clockwise, counter_clockwise };

struct globe_faces {
    cullable_faces cull = cullable_faces::none;
    // The largest distance of a vertex of the layer from the mesh's origin: a camera farther than this
    // from the centre is outside the surface.
    double reach = 0;
};

// Every directed edge must appear once and its reverse once (closed, consistently wound); the sign of
// the enclosed volume says which way round.
globe_faces classify_globe_faces(const gl_mesh& globe, int layer);
