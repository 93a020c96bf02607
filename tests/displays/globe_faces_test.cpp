// Which faces of a globe layer the renderer may cull: only a closed, consistently wound surface, and
// the side its winding says faces inward.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "displays/globe_faces.h"
#include "game/gl_mesh.h"

namespace {

// An octahedron of radius 2, counter-clockwise seen from outside; `edit` changes its triangles.
gl_mesh octahedron(void (*edit)(std::vector<gl_triangle>&) = nullptr) {
    // The six points sit at ±2 on each axis, so every vertex lies at distance 2 from the origin;
    // that is the reach the cullable cases expect.
    static const float p[6][3] = {{2, 0, 0}, {-2, 0, 0}, {0, 2, 0}, {0, -2, 0}, {0, 0, 2}, {0, 0, -2}};
    // Triangles 0–3 circle vertex 4 (z = 2) and triangles 4–7 circle vertex 5 (z = -2). Each of
    // the 12 edges appears in exactly two triangles, once in each direction, for example 0→2 in
    // {0, 2, 4} and 2→0 in {2, 0, 5}.
    std::vector<gl_triangle> triangles = {{0, 2, 4}, {2, 1, 4}, {1, 3, 4}, {3, 0, 4},
                                          {2, 0, 5}, {1, 2, 5}, {3, 1, 5}, {0, 3, 5}};
    // The edit runs before the mesh is built, so each case classifies its altered list as layer 0.
    if (edit)
        edit(triangles);
    gl_mesh mesh;
    mesh.set_vertex_count(6);
    for (int i = 0; i < 6; i++) {
        gl_vertex* v = mesh.get_vertex(i);
        v->x = p[i][0];
        v->y = p[i][1];
        v->z = p[i][2];
    }
    // Only layer 0 exists, so asking for layer 1 or -1 finds no layer.
    mesh.add_layer(0).triangles = triangles;
    return mesh;
}

}  // namespace

TEST(globe_faces, only_closed_consistently_wound_layers_may_be_culled) {
    const struct {
        const char* what;
        void (*edit)(std::vector<gl_triangle>&);
        cullable_faces expected;
    } cases[] = {
        {"closed, counter-clockwise from outside", nullptr, cullable_faces::clockwise},
        {"closed, wound the other way",
         [](std::vector<gl_triangle>& t) {
             // Swapping b and c reverses every triangle, so the surface is still closed but the
             // culled side flips.
             for (gl_triangle& one : t) std::swap(one.b, one.c);
         },
         cullable_faces::counter_clockwise},
        {"one triangle missing (open)", [](std::vector<gl_triangle>& t) { t.pop_back(); },
         cullable_faces::none},
        {"one triangle turned", [](std::vector<gl_triangle>& t) { std::swap(t[3].b, t[3].c); },
         cullable_faces::none},
        {"one triangle twice", [](std::vector<gl_triangle>& t) { t.push_back(t[0]); }, cullable_faces::none},
        {"an index outside the vertices", [](std::vector<gl_triangle>& t) { t[2].c = 6; },
         cullable_faces::none},
        {"a negative index", [](std::vector<gl_triangle>& t) { t[2].a = -1; }, cullable_faces::none},
        {"a degenerate triangle",
         [](std::vector<gl_triangle>& t) {
             // Repeating vertex 1 gives this triangle zero area.
             t.push_back({1, 1, 2});
         },
         cullable_faces::none},
        {"no triangles", [](std::vector<gl_triangle>& t) { t.clear(); }, cullable_faces::none},
    };
    for (const auto& c : cases) {
        const globe_faces faces = classify_globe_faces(octahedron(c.edit), 0);
        EXPECT_EQ(faces.cull, c.expected) << c.what;
        if (c.expected != cullable_faces::none) {
            // Reach is checked only when a side may be culled.
            EXPECT_FLOAT_EQ(float(faces.reach), 2.0f) << c.what;
        }
    }
}

TEST(globe_faces, bad_layers_and_vertices_are_not_culled) {
    const gl_mesh mesh = octahedron();
    EXPECT_EQ(classify_globe_faces(mesh, 1).cull, cullable_faces::none);
    EXPECT_EQ(classify_globe_faces(mesh, -1).cull, cullable_faces::none);
    gl_mesh flat = octahedron();
    // Vertices 4 and 5 both collapse to the origin, so the edge pairing still holds but the
    // octahedron has no volume.
    for (int i = 0; i < 6; i++) flat.get_vertex(i)->z = 0;  // closed and wound, but no volume
    EXPECT_EQ(classify_globe_faces(flat, 0).cull, cullable_faces::none);
    gl_mesh broken = octahedron();
    // A NaN coordinate must stop culling even though the indices are all valid.
    broken.get_vertex(4)->z = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(classify_globe_faces(broken, 0).cull, cullable_faces::none);
}
