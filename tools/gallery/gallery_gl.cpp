/*
 * Draws a fixed OpenGL still: four coloured spheres around the origin, lit by one white
 * directional light, seen through a 45-degree lens from slightly above and in front. Each call of
 * draw_gl redoes the whole camera, light and state setup before drawing, so it does not depend on
 * what an earlier frame left behind.
 */
#include "tools/gallery/gallery_gl.h"

#include <GL/gl.h>
#include <GL/glu.h>

gallery_gl_scene::gallery_gl_scene(wxWindow* parent) : velk_gl_window(parent, wxID_ANY, "gallery gl") {}

void gallery_gl_scene::draw_gl() {
    init_gl();
    set_fov(45.0);
    set_eye(0.0, 0.6, 3.2);
    set_target({0.0, 0.0, 0.0}, {0.0, 1.0, 0.0});
    glClearColor(0.0f, 0.0f, 0.08f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    glEnable(GL_NORMALIZE);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    // A w of 0 makes the light directional, so (2, 3, 4) is a direction and the shading is the
    // same wherever a sphere sits.
    const GLfloat light_position[] = {2.0f, 3.0f, 4.0f, 0.0f};  // directional, from the upper right front
    const GLfloat light_diffuse[] = {1.0f, 1.0f, 1.0f, 1.0f};
    const GLfloat light_ambient[] = {0.15f, 0.15f, 0.15f, 1.0f};
    glLightfv(GL_LIGHT0, GL_POSITION, light_position);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, light_diffuse);
    glLightfv(GL_LIGHT0, GL_AMBIENT, light_ambient);
    // One quadric is shared by every sphere and freed before returning, so nothing leaks from
    // frame to frame.
    GLUquadric* quadric = gluNewQuadric();
    struct body {
        float x, y, z, radius, r, g, b;
    };
    const body bodies[] = {{0.0f, 0.0f, 0.0f, 0.55f, 1.0f, 0.8f, 0.2f},
                           {1.1f, 0.1f, -0.4f, 0.18f, 0.3f, 0.5f, 1.0f},
                           {-1.0f, -0.2f, 0.3f, 0.25f, 0.8f, 0.3f, 0.2f},
                           {0.5f, 0.6f, 0.8f, 0.08f, 0.7f, 0.7f, 0.7f}};
    for (const body& b : bodies) {
        // The push and pop keep each translation local; without them each sphere would be offset
        // by every earlier one.
        glPushMatrix();
        glTranslatef(b.x, b.y, b.z);
        glColor3f(b.r, b.g, b.b);
        gluSphere(quadric, b.radius, 32, 24);
        glPopMatrix();
    }
    gluDeleteQuadric(quadric);
    // Lighting is turned off again so later drawing in the same context is not shaded by this
    // light.
    glDisable(GL_LIGHTING);
}
