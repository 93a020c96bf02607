#pragma once
// Which layer of a globe to draw for its size on screen, and the colour of a globe too small to draw
// as more than a point.

#include "game/star_colors.h"

class gl_mesh;

// Threshold T = z * z / 4 for apparent size z (pixels): the layer with the fewest triangles above T,
// or the largest layer when none is above T (walking the layers in order as the displays always have,
// the first of equal layers wins). -1 for a globe without layers.
int choose_globe_layer(const gl_mesh& globe, double apparent_size);

// Per channel the largest colour among the globe's first 12 vertices (black without vertices).
gl_color globe_point_color(const gl_mesh& globe);
