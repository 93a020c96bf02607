#pragma once
// The small pictures of the star map: the star glyph (a dot and a cross, a bigger cross, or a glow
// with a disc, by cell size), the flux-end symbols and the ship glyph (a 35 x 45 sprite seen from
// above, resampled into 17 x 17 pixels by heading). All clip to the bitmap.

#include <cstdint>

#include "widgets/core/velk_color.h"

class velk_bitmap;

struct star_glyph_colors {
    velk_color starmap;     // the centre
    velk_color saturation;  // the cross around it
    velk_color ring;        // the inside of the glow
    velk_color q1, q2;      // two darker steps derived from the ring colour
};

// False for a type outside 1..9.
bool star_glyph_colors_for(int star_type, star_glyph_colors* out);
// Halves each channel, then scales by its square over the brightest: a darker, more saturated step.
velk_color darker_star_step(velk_color color);

// Size c <= 6: a dot and its four neighbours; 7..8: a wider cross; above 8: a glow of radius c/2 that
// fades into `background`, then a disc. The glow's noise comes from `noise_seed`, so a star looks the
// same on every render (seed it from the cell).
void draw_star_glyph(velk_bitmap& bitmap, int a, int b, int size, int star_type, velk_color background,
                     uint32_t noise_seed);

// Flux-end symbols inside a cell whose top-left pixel is (x, y), cell side d (3 to 5), and the
// rings of bigger cells around (cx, cy).
void draw_flux_end_small(velk_bitmap& bitmap, int x, int y, int d, uint32_t word);
void draw_flux_end_rings(velk_bitmap& bitmap, int cx, int cy, int d, uint32_t word);

// The ship sprite: 35 rows x 45 columns, 0 empty, 1 outline, 2 fill; the nose at column 42.
constexpr int ship_sprite_rows = 35, ship_sprite_columns = 45;
int ship_sprite_cell(int row, int column);

// The resampled glyph: entries[m + 8][o + 8] for grid column o and row m in -8..8; `largest` >= 1.
struct ship_glyph {
    int entries[17][17] = {};
    int largest = 1;
};
ship_glyph make_ship_glyph(double heading_degrees);
// Cached per whole degree.
const ship_glyph& ship_glyph_for_heading(int heading);

// Pixels (x + o, y + m) of the glyph in `color` scaled by entry / largest; nothing when (x, y) is
// more than 4 pixels outside the bitmap.
void draw_ship_glyph(velk_bitmap& bitmap, int x, int y, int heading, velk_color color);
