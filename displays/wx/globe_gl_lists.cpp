/*
 * Compiles each globe layer into an OpenGL display list on its first draw and replays that list
 * afterwards, rebuilding it when the mesh's serial changes. draw resets a list's idle count and
 * end_frame ages every list, so lists expire only if the window calls end_frame once per frame.
 */
#include "displays/wx/globe_gl_lists.h"

#include <GL/gl.h>

#include "foundation/log.h"
#include "game/gl_mesh.h"

namespace {

void emit_layer(const gl_mesh& globe, int layer) {
    glBegin(GL_TRIANGLES);
    for (const gl_triangle& triangle : globe.layers()[size_t(layer)].triangles)
        for (int32_t index : {triangle.a, triangle.b, triangle.c}) {
            // Indices were checked when the template arrived; a bad one is skipped, not read.
            const gl_vertex* v = globe.get_vertex(index);
            if (!v)
                continue;
            glColor3f(v->r, v->g, v->b);
            glNormal3f(v->nx, v->ny, v->nz);
            glVertex3f(v->x, v->y, v->z);
        }
    glEnd();
}

}  // namespace

bool globe_gl_lists::draw(const gl_mesh& globe, int layer, double camera_distance) {
    // A missing layer is refused before any map entry is made.
    if (layer < 0 || size_t(layer) >= globe.layers().size())
        return false;
    // On first sight operator[] creates a default entry, and list 0 means nothing is uploaded yet.
    entry& held = lists_[{&globe, layer}];
    // The same address with a new serial means another mesh now lives there, so its old list is
    // deleted and rebuilt.
    if (held.list != 0 && held.serial != globe.serial()) {
        glDeleteLists(held.list, 1);
        held.list = 0;
    }
    if (held.list == 0) {
        held.list = glGenLists(1);
        // With no list from GL, the empty entry is dropped and the layer is drawn directly,
        // uncached and unculled, so the next frame tries again.
        if (held.list == 0) {
            lists_.erase({&globe, layer});
            if (log_level >= 1)
                log_printf(
                    "Error in globe_gl_lists::draw(), no display list available; globe drawn directly.\n");
            emit_layer(globe, layer);
            return true;
        }
        held.serial = globe.serial();
        held.faces = classify_globe_faces(globe, layer);
        glNewList(held.list, GL_COMPILE);
        emit_layer(globe, layer);
        glEndList();
        uploads_++;
    }
    held.idle_frames = -1;  // end_frame counts it up to 0
    const bool cull =
        face_culling_ && held.faces.cull != cullable_faces::none && camera_distance > held.faces.reach;
    if (cull) {
        // The front-face winding is chosen from the layer's classified winding, then back faces
        // are culled.
        glFrontFace(held.faces.cull == cullable_faces::clockwise ? GL_CCW : GL_CW);
        glCullFace(GL_BACK);
        glEnable(GL_CULL_FACE);
        culled_draws_++;
    }
    glCallList(held.list);
    if (cull) {
        // Puts back GL's defaults (culling off, counter-clockwise front) so later drawing is
        // unaffected.
        glDisable(GL_CULL_FACE);
        glFrontFace(GL_CCW);
    }
    return true;
}

void globe_gl_lists::end_frame() {
    for (auto it = lists_.begin(); it != lists_.end();) {
        // A list drawn this frame is at -1 and comes back to 0 here, so after its last draw it is
        // deleted at the 401st end_frame, when its count reaches 401 and passes the 400 limit.
        if (++it->second.idle_frames > idle_frames_limit) {
            glDeleteLists(it->second.list, 1);
            it = lists_.erase(it);
        } else {
            ++it;
        }
    }
}

void globe_gl_lists::clear() {
    for (auto& [key, held] : lists_) glDeleteLists(held.list, 1);
    lists_.clear();
}
