/*
 * Draws the star map's small pictures into a velk_bitmap: star glyphs coloured from the star
 * colour tables, flux-end symbols coloured by a cell word's scheme bits, and a ship glyph. The
 * ship is a 35 x 45 sprite built once from a shape test. For each whole-degree heading it is
 * rotated and averaged into a 17 x 17 grid of intensities, and that grid is cached, so a later
 * draw only scales a colour by each entry. Large stars get a noisy glow whose grain comes from a
 * seed, so repeated renders of a star match.
 */
#include "displays/star_map_glyphs.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "displays/star_map_cells.h"
#include "game/star_colors.h"
#include "widgets/core/velk_bitmap.h"

namespace {

velk_color from_rgb(const color_rgb& c) {
    return velk_color(c.r, c.g, c.b);
}

// t is clamped, so ratios that fall outside a band in draw_glow stay at an end colour. Channels
// are truncated toward zero: blending (0, 0, 0) to (200, 100, 1) at 0.5 gives (100, 50, 0).
velk_color blend(velk_color from, velk_color to, double t) {
    t = std::clamp(t, 0.0, 1.0);
    return velk_color(int(from.red + (to.red - from.red) * t), int(from.green + (to.green - from.green) * t),
                      int(from.blue + (to.blue - from.blue) * t));
}

// The glow's noise: a splitmix step per sample, so each star has its own fixed grain.
struct glow_noise {
    // Advanced by a fixed step on every call, so a sample depends on the seed and on how many
    // samples came before it.
    uint64_t state;
    double next() {
        uint64_t z = (state += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        z ^= z >> 31;
        // z >> 11 keeps 53 bits and 9007199254740992 is 2^53, so the result lies in [0, 1).
        return double(z >> 11) * (1.0 / 9007199254740992.0);
    }
};

// Each pixel's value d is the product of (|x| / v + 0.5) and (|y| / v + 0.5), plus up to ±0.02 of
// noise. So the glow is pinched along the diagonals rather than round. Below 0.49 it runs from
// ring to q1, then to q2 by 0.6, then to the background by 0.71. Pixels past 0.71 are left as they
// were. The centre has d near 0.25 and takes the ring colour.
void draw_glow(velk_bitmap& bitmap, int a, int b, int size, int star_type, const star_glyph_colors& colors,
               velk_color background, uint32_t noise_seed) {
    const int r = int(unsigned(size) / 2u);
    // v grows with star type: size 20, type 5 gives v = 0.6 * 20 = 12, so at (6, 0) d is about 1.0
    // * 0.5 = 0.5, just into the q1 to q2 band.
    const double v = (star_type * 0.04 + 0.4) * size;
    glow_noise noise{noise_seed};
    // The loop ranges are clipped so that row(b + y) and a + x always stay inside the bitmap.
    const int y0 = std::max(-r, -b), y1 = std::min(r, bitmap.height() - 1 - b);
    const int x0 = std::max(-r, -a), x1 = std::min(r, bitmap.width() - 1 - a);
    for (int y = y0; y <= y1; y++) {
        const double fy = std::abs(y / v) + 0.5;
        uint32_t* row = bitmap.row(b + y);
        for (int x = x0; x <= x1; x++) {
            // The noise is drawn before the band test, so skipped pixels still consume a sample.
            const double d = (noise.next() - 0.5) * 0.04 + (std::abs(x / v) + 0.5) * fy;
            velk_color c;
            if (d < 0.49)
                c = blend(colors.ring, colors.q1, (d - 0.25) / 0.24);
            else if (d < 0.6)
                c = blend(colors.q1, colors.q2, (d - 0.49) / 0.11);
            else if (d < 0.71)
                c = blend(colors.q2, background, (d - 0.6) / 0.11);
            else
                continue;
            row[a + x] = c.to_pixel();
        }
    }
    // The disc is drawn last, over the glow's centre, with a radius of at least 1.1 pixels.
    bitmap.DrawFilledCircle(a, b, float(std::max(1.1, 0.2 * v)), colors.starmap);
}

// The ship seen from above, nose towards increasing column: two side pods joined through the
// middle rows to a central hull that narrows to the nose.
bool inside_ship(int row, int column) {
    // The pod rows mirror each other about row 17, the hull's middle row.
    const bool pod_rows = (row >= 2 && row <= 9) || (row >= 25 && row <= 32);
    if (pod_rows && column >= 2) {
        // The pods' fronts are rounded off towards column 31.
        const int edge = (row <= 9) ? std::min(row - 2, 9 - row) : std::min(row - 25, 32 - row);
        // edge is the row's distance from its pod's nearer end, so a pod's first and last rows
        // stop at column 28 and its middle rows reach column 31.
        if (column <= 28 + std::min(edge, 3))
            return true;
    }
    if (row >= 9 && row <= 25 && column >= 6 && column <= 15)
        return true;  // the struts between pods and hull
    // The hull keeps a half-width of 6 up to column 30, then narrows to 0 at column 42. Column 36,
    // for example, covers rows 14..20.
    const int half_width = column <= 30 ? 6 : (42 - column) / 2;
    return column >= 4 && column <= 42 && std::abs(row - 17) <= half_width;
}

struct ship_sprite {
    // Cells outside the shape stay 0.
    uint8_t cells[ship_sprite_rows][ship_sprite_columns] = {};
    ship_sprite() {
        for (int r = 0; r < ship_sprite_rows; r++)
            for (int k = 0; k < ship_sprite_columns; k++) {
                if (!inside_ship(r, k))
                    continue;
                // Outline: within two cells of the outside, so the band is two cells wide (more on
                // the diagonals).
                bool near_outside = false;
                // Scans the 5 x 5 neighbourhood. Positions outside the array count as outside, so
                // shape cells on the array's edge become outline.
                for (int dr = -2; dr <= 2 && !near_outside; dr++)
                    for (int dk = -2; dk <= 2 && !near_outside; dk++) {
                        const int rr = r + dr, kk = k + dk;
                        near_outside = rr < 0 || kk < 0 || rr >= ship_sprite_rows ||
                                       kk >= ship_sprite_columns || !inside_ship(rr, kk);
                    }
                cells[r][k] = near_outside ? 1 : 2;
            }
    }
};

// Built on the first call and shared by every later call.
const ship_sprite& sprite() {
    static const ship_sprite s;
    return s;
}

}  // namespace

// If any of the three colour lookups fails, returns false and leaves *out unchanged. q1 and q2 are
// two successive darker steps of the ring colour.
bool star_glyph_colors_for(int star_type, star_glyph_colors* out) {
    color_rgb starmap, saturation, ring;
    if (!star_starmap_color(star_type, &starmap) || !star_saturation_color(star_type, &saturation) ||
        !star_ring_color(star_type, &ring))
        return false;
    out->starmap = from_rgb(starmap);
    out->saturation = from_rgb(saturation);
    out->ring = from_rgb(ring);
    out->q1 = darker_star_step(out->ring);
    out->q2 = darker_star_step(out->q1);
    return true;
}

velk_color darker_star_step(velk_color color) {
    const int l = color.red / 2, g = color.green / 2, h = color.blue / 2;
    // The floor of 1 keeps black from dividing by zero. Example: (200, 100, 50) halves to (100,
    // 50, 25) with m = 100, giving (100, 25, 6).
    const int m = std::max({l, g, h, 1});
    return velk_color(l * l / m, g * g / m, h * h / m);
}

void draw_star_glyph(velk_bitmap& bitmap, int a, int b, int size, int star_type, velk_color background,
                     uint32_t noise_seed) {
    star_glyph_colors colors;
    // A type with no colours draws nothing.
    if (!star_glyph_colors_for(star_type, &colors))
        return;
    if (size > 8) {
        draw_glow(bitmap, a, b, size, star_type, colors, background, noise_seed);
        return;
    }
    bitmap.set_pixel(a, b, colors.starmap);
    for (int s : {-1, 1}) {
        bitmap.set_pixel(a, b + s, colors.saturation);
        bitmap.set_pixel(a + s, b, colors.saturation);
    }
    if (size <= 6)
        return;
    // At sizes 7 and 8 the cross gains diagonal neighbours in q2 and tips two pixels out in q1.
    for (int s : {-1, 1})
        for (int t : {-1, 1}) bitmap.set_pixel(a + s, b + t, colors.q2);
    for (int s : {-2, 2}) {
        bitmap.set_pixel(a, b + s, colors.q1);
        bitmap.set_pixel(a + s, b, colors.q1);
    }
}

// Below d = 5, a 3 x 3 pattern: dark corners, light edge midpoints, centre untouched. Otherwise, a
// 5 x 5 pattern: dark edges without their corners, and light pixels diagonally next to the
// untouched centre.
void draw_flux_end_small(velk_bitmap& bitmap, int x, int y, int d, uint32_t word) {
    const star_map_cell::flux_colors c = star_map_cell::flux_scheme(word);
    if (d < 5) {
        for (int s : {0, 2})
            for (int t : {0, 2}) bitmap.set_pixel(x + s, y + t, c.dark);
        bitmap.set_pixel(x + 1, y, c.light);
        bitmap.set_pixel(x, y + 1, c.light);
        bitmap.set_pixel(x + 2, y + 1, c.light);
        bitmap.set_pixel(x + 1, y + 2, c.light);
        return;
    }
    for (int i = 1; i <= 3; i++) {
        bitmap.set_pixel(x + i, y, c.dark);
        bitmap.set_pixel(x + i, y + 4, c.dark);
        bitmap.set_pixel(x, y + i, c.dark);
        bitmap.set_pixel(x + 4, y + i, c.dark);
    }
    for (int s : {1, 3})
        for (int t : {1, 3}) bitmap.set_pixel(x + s, y + t, c.light);
}

void draw_flux_end_rings(velk_bitmap& bitmap, int cx, int cy, int d, uint32_t word) {
    const star_map_cell::flux_colors c = star_map_cell::flux_scheme(word);
    // Largest disc first, each smaller one covering the last, which leaves three rings around a
    // black hole. For d = 50 the radii are 20, 17, 14 and 11.
    bitmap.DrawFilledCircle(cx, cy, 0.4f * d, c.dark);
    bitmap.DrawFilledCircle(cx, cy, 0.34f * d, c.middle);
    bitmap.DrawFilledCircle(cx, cy, 0.28f * d, c.light);
    bitmap.DrawFilledCircle(cx, cy, 0.22f * d, velk_color(0, 0, 0));
}

int ship_sprite_cell(int row, int column) {
    // Positions off the sprite read as 0, that is, empty.
    if (row < 0 || column < 0 || row >= ship_sprite_rows || column >= ship_sprite_columns)
        return 0;
    return sprite().cells[row][column];
}

ship_glyph make_ship_glyph(double heading_degrees) {
    ship_glyph glyph;
    int counts[17][17] = {};
    // heading + 90 degrees, converted to radians. At heading 0, s = 1 and c = 0, so o = 0.33 f and
    // m = -0.33 e: the nose (column 42, f = 20) lands at o = 7, m = 0.
    const double theta = (heading_degrees + 90.0) / 57.295779513;
    const double s = std::sin(theta), c = std::cos(theta);
    const ship_sprite& cells = sprite();
    for (int r = 0; r < ship_sprite_rows; r++)
        for (int k = 0; k < ship_sprite_columns; k++) {
            // Rotates about row 17, column 22, and the 0.33 scale shrinks the sprite into the 17 x
            // 17 grid.
            const double e = r - 17, f = k - 22;
            const int o = int(std::floor((f * s + e * c) * 0.33 + 0.5));
            const int m = int(std::floor((f * c - e * s) * 0.33 + 0.5));
            if (o < -8 || o > 8 || m < -8 || m > 8)
                continue;
            const int value = cells.cells[r][k];
            // Fill weighs 256 and outline 1, so after averaging by the number of sprite cells that
            // landed there, an entry lies in 0..256. Empty cells count toward that average as 0.
            glyph.entries[m + 8][o + 8] += value == 1 ? 1 : value == 2 ? 256 : 0;
            counts[m + 8][o + 8]++;
        }
    // largest starts at 1, so draw_ship_glyph never divides by zero, even for an empty glyph.
    glyph.largest = 1;
    for (int m = 0; m < 17; m++)
        for (int o = 0; o < 17; o++) {
            if (counts[m][o] > 0)
                glyph.entries[m][o] /= counts[m][o];
            glyph.largest = std::max(glyph.largest, glyph.entries[m][o]);
        }
    return glyph;
}

const ship_glyph& ship_glyph_for_heading(int heading) {
    static std::array<std::unique_ptr<ship_glyph>, 360> cache;
    // Maps any int into 0..359: -90 gives (-90 + 360) % 360 = 270.
    const int degrees = ((heading % 360) + 360) % 360;
    std::unique_ptr<ship_glyph>& slot = cache[size_t(degrees)];
    if (!slot)
        slot = std::make_unique<ship_glyph>(make_ship_glyph(degrees));
    return *slot;
}

void draw_ship_glyph(velk_bitmap& bitmap, int x, int y, int heading, velk_color color) {
    // The glyph reaches 8 pixels from (x, y), so anchors slightly outside the bitmap still draw
    // their visible part.
    if (x < -4 || y < -4 || x >= bitmap.width() + 4 || y >= bitmap.height() + 4)
        return;
    const ship_glyph& glyph = ship_glyph_for_heading(heading);
    for (int m = -8; m <= 8; m++)
        for (int o = -8; o <= 8; o++) {
            const int v = glyph.entries[m + 8][o + 8];
            if (v == 0)
                continue;
            // The brightest entry gets the full colour. Colour (255, 0, 0) with v = 128 and
            // largest = 256 gives (127, 0, 0).
            bitmap.set_pixel(x + o, y + m,
                             velk_color(color.red * v / glyph.largest, color.green * v / glyph.largest,
                                        color.blue * v / glyph.largest));
        }
}
