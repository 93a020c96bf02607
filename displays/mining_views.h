#pragma once
// The two views of a mining claim, painted into a bitmap: the landed-surface view (looking down from
// the surface, deeper cubes darker) and the mining spider view (a slice at the spider's depth, cubes
// that no known empty cube touches hidden). Both show a 23 x 23 grid of square cells around a centre;
// map y grows upwards, rows grow downwards. Cells whose blocks have not arrived read as empty and are
// requested by the lookup.

#include "widgets/core/velk_color.h"

class game_model;
class velk_bitmap;

// Cell side a = W / 21 and offset o = W / 42 for a display W x H.
struct mining_grid {
    int width = 0, height = 0, cell = 0, offset = 0;

    static constexpr int reach = 11;  // columns and rows -11..11 around the centre

    explicit mining_grid(int w, int h) : width(w), height(h), cell(w / 21), offset(w / 42) {}
    int cell_left(int column) const { return width / 2 - offset + column * cell; }
    int cell_top(int row) const { return height / 2 - offset + row * cell; }
};

// The material colour of a cube byte; (255, 160, 255) for a value without one.
velk_color mining_material_color(int value);

constexpr velk_color MINING_UNEXPOSED_COLOR{16, 0, 96};

// Minerals (value above 9) get a bevel: K * 5/8 outside, K one pixel in, K * 3/8 two pixels in.
void draw_mining_cell(velk_bitmap& bitmap, int left, int top, int side, velk_color color, int value);

// Both return false (with the log line) without a controlled ship or a claim; the bitmap is then
// cleared to black.
bool paint_mining_spider_view(velk_bitmap& bitmap, game_model& model);
bool paint_landed_surface_view(velk_bitmap& bitmap, game_model& model);
