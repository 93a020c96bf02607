/*
 * Builds and caches the star map's grid image. get decides from size, scale, universe and pan
 * whether the cached bitmap still covers the view, and calls render when it does not. At one pixel
 * per light-year, sectors are copied from per-sector pixel tiles, which are kept until the sector
 * cache's revision changes. At larger scales the cell words are read with a one-cell border and
 * turned into background colours through precomputed tables. Those colours are blended as
 * gradients, then flux lines and star and flux-end symbols are drawn over them. Each render sets
 * origin_x_, origin_y_, columns_ and rows_count_, which every later pass and the offsets read.
 */
#include "displays/star_map_image.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <iterator>
#include <vector>

#include "displays/star_map_cells.h"
#include "displays/star_map_glyphs.h"
#include "game/game_model.h"
#include "game/star_colors.h"

namespace {

// The colour of a cell drawn as one solid block: flux ends in the line colour, stars with a known
// type in their saturation colour, anything else in its background.
uint32_t cell_pixel(uint32_t word) {
    using namespace star_map_cell;
    if (content(word) == content_flux_end)
        return flux_line_color.to_pixel();
    color_rgb saturation;
    if (is_star(word) && star_saturation_color(content(word), &saturation))
        return velk_color(saturation.r, saturation.g, saturation.b).to_pixel();
    return background(word).to_pixel();
}

void fill_rectangle(velk_bitmap& bitmap, int x0, int y0, int width, int height, uint32_t pixel) {
    // Clipped to the bitmap. A rectangle wholly outside, or with zero or negative width or height,
    // writes nothing.
    const int xa = std::max(x0, 0), xb = std::min(x0 + width, bitmap.width());
    const int ya = std::max(y0, 0), yb = std::min(y0 + height, bitmap.height());
    for (int y = ya; y < yb; y++) std::fill(bitmap.row(y) + xa, bitmap.row(y) + xb, pixel);
}

void fill_square(velk_bitmap& bitmap, int x0, int y0, int d, uint32_t pixel) {
    fill_rectangle(bitmap, x0, y0, d, d, pixel);
}

// What a cell's word draws as depends on 12 of its bits (content, nebula levels, scan state) and on
// whether it is zero at all, so tables of 8192 entries answer every word without a branch.
unsigned cell_key(uint32_t word) {
    // Content goes to bits 0-3, the nebula levels to bits 4-9, the scan state to bits 10-11 and
    // nonzero to bit 12: 13 bits, hence 8192 entries. A word with content 3 and scan state 2 gives
    // 3 + 2048 + 4096 = 6147.
    return (word & 15u) | ((word >> 8) & 63u) << 4 | ((word >> 24) & 3u) << 10 | unsigned(word != 0) << 12;
}

struct cell_tables {
    uint32_t pixel[8192];       // the cell at one pixel per light-year
    uint32_t background[8192];  // the colour the gradients blend between
    // Rebuilds a representative word from each key. Keys below 4096 arise only from word 0, so
    // they all get word 0's colours.
    cell_tables() {
        for (unsigned key = 0; key < 8192; key++) {
            // Bit 16 stands for the ignored bits that make a word nonzero.
            const uint32_t nonzero = 1u << 16;
            const uint32_t word =
                key >> 12 ? (key & 15u) | ((key >> 4) & 63u) << 8 | (key >> 10 & 3u) << 24 | nonzero : 0u;
            pixel[key] = cell_pixel(word);
            background[key] = star_map_cell::background(word).to_pixel();
        }
    }
};

// Built on the first call.
const cell_tables& tables() {
    static const cell_tables instance;
    return instance;
}

// The arithmetic of velk_bitmap::DrawGradientRectangle for a d x d square inside the bitmap, with d
// known at compile time so that the divisions become multiplications: at five pixels per light-year
// the map draws tens of thousands of these. Pixel for pixel the primitive's picture (a test holds
// the two together).
template <int D>
void gradient_square(velk_bitmap& bitmap, int x0, int y0, velk_color tl, velk_color tr, velk_color bl,
                     velk_color br) {
    const int top_left[3] = {tl.red, tl.green, tl.blue}, top_right[3] = {tr.red, tr.green, tr.blue};
    const int bottom_left[3] = {bl.red, bl.green, bl.blue}, bottom_right[3] = {br.red, br.green, br.blue};
    int left[3], right[3], left_step[3], right_step[3];
    // Channels are kept in 8.8 fixed point. The left and right edges step by 1 / (D + 1) of their
    // span per row, and are advanced before the first row is drawn. For D = 4 and a left red
    // channel going from 0 to 250, rows get 50, 100, 150 and 200.
    for (int c = 0; c < 3; ++c) {
        left[c] = top_left[c] * 256;
        right[c] = top_right[c] * 256;
        left_step[c] = (bottom_left[c] - top_left[c]) * 256 / (D + 1);
        right_step[c] = (bottom_right[c] - top_right[c]) * 256 / (D + 1);
    }
    for (int y = y0; y < y0 + D; ++y) {
        // uint16_t holds the 8.8 value, and the step wraps modulo 2^16, so adding a negative step
        // still lowers the channel.
        uint16_t acc[3], step[3];
        for (int c = 0; c < 3; ++c) {
            left[c] += left_step[c];
            right[c] += right_step[c];
            acc[c] = uint16_t(left[c]);
            step[c] = uint16_t((right[c] - left[c]) / (D + 1));
        }
        uint32_t* p = bitmap.row(y) + x0;
        for (int x = 0; x < D; ++x) {
            // Alpha is always set to 0xff.
            p[x] = 0xff000000u | uint32_t(acc[0] >> 8) << 16 | uint32_t(acc[1] >> 8) << 8 |
                   uint32_t(acc[2] >> 8);
            for (int c = 0; c < 3; ++c) acc[c] = uint16_t(acc[c] + step[c]);
        }
    }
}

using gradient_square_function = void (*)(velk_bitmap&, int, int, velk_color, velk_color, velk_color,
                                          velk_color);
// Indexed by cell side. Sides 0 and 1, and any side above 12, have no entry and take
// DrawGradientRectangle.
constexpr gradient_square_function gradient_squares[] = {
    nullptr,
    nullptr,
    gradient_square<2>,
    gradient_square<3>,
    gradient_square<4>,
    gradient_square<5>,
    gradient_square<6>,
    gradient_square<7>,
    gradient_square<8>,
    gradient_square<9>,
    gradient_square<10>,
    gradient_square<11>,
    gradient_square<12>,
};

uint32_t glow_seed(int64_t x, int64_t y, int32_t universe) {
    // Each coordinate is truncated to 32 bits, multiplied by its own constant, and the results are
    // XORed. A cell in a universe always gets the same seed.
    return uint32_t(x) * 73856093u ^ uint32_t(y) * 19349663u ^ uint32_t(universe) * 83492791u;
}

// Liang-Barsky against a box; false when the segment misses it.
bool clip_segment(double& x0, double& y0, double& x1, double& y1, double low, double high_x, double high_y) {
    // The segment is x0 + t dx for t in [0, 1], and the box is [low, high_x] x [low, high_y]. A
    // boundary with p = 0 runs parallel to the segment: the segment is rejected if it lies
    // outside. Otherwise the boundary raises t0 when the segment enters across it, and lowers t1
    // when it leaves.
    double t0 = 0, t1 = 1;
    const double dx = x1 - x0, dy = y1 - y0;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x0 - low, high_x - x0, y0 - low, high_y - y0};
    for (int k = 0; k < 4; k++) {
        if (p[k] == 0) {
            if (q[k] < 0)
                return false;
            continue;
        }
        const double t = q[k] / p[k];
        if (p[k] < 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
    }
    if (t0 > t1)
        return false;
    // The new start is computed first, because the new end also needs the original x0 and y0.
    const double ax = x0 + t0 * dx, ay = y0 + t0 * dy;
    x1 = x0 + t1 * dx;
    y1 = y0 + t1 * dy;
    x0 = ax;
    y0 = ay;
    return true;
}

}  // namespace

void draw_cell_gradient(velk_bitmap& bitmap, int x0, int y0, int d, velk_color top_left, velk_color top_right,
                        velk_color bottom_left, velk_color bottom_right) {
    // Four equal corners give a plain fill, which is clipped.
    if (top_left == top_right && top_left == bottom_left && top_left == bottom_right) {
        fill_square(bitmap, x0, y0, d, top_left.to_pixel());
        return;
    }
    // gradient_square writes rows without clipping, so the fast path is taken only for squares
    // wholly inside the bitmap.
    const bool inside = x0 >= 0 && y0 >= 0 && x0 + d <= bitmap.width() && y0 + d <= bitmap.height();
    if (inside && d >= 0 && d < int(std::size(gradient_squares)) && gradient_squares[d]) {
        gradient_squares[d](bitmap, x0, y0, top_left, top_right, bottom_left, bottom_right);
        return;
    }
    // The primitive takes inclusive corners, hence d - 1.
    bitmap.DrawGradientRectangle(x0, y0, x0 + d - 1, y0 + d - 1, top_left, top_right, bottom_left,
                                 bottom_right);
}

star_map_offsets star_map_image::get(game_model& model, double cx, double cy, int32_t universe, int width,
                                     int height, int d) {
    // Out-of-range arguments are clamped rather than rejected.
    d = std::clamp(d, 1, star_map_most_pixels_per_ly);
    width = std::max(width, 1);
    height = std::max(height, 1);
    // The image is whole cells with three cells of slack: W = 800 at d = 5 gives 5 * 163 = 815
    // pixels.
    const int image_width = d * (width / d + 3), image_height = d * (height / d + 3);
    bool anew = false;
    if (bitmap_.width() != image_width || bitmap_.height() != image_height || !fresh_) {
        // If creation fails, get returns zero offsets and the old state remains, except that the
        // bitmap's size may no longer match.
        if (!bitmap_.create(image_width, image_height))
            return {};
        fresh_ = true;
        anew = true;
    }
    anew = anew || d != cell_size_ || universe != universe_;
    auto offsets = [&] {
        star_map_offsets o;
        // dx is the centre's pixel column in the image minus half the view. dy flips y, since
        // image rows run downward while map y grows upward.
        o.dx = int(std::floor((cx - double(origin_x_)) * d)) - width / 2;
        o.dy = image_height - int(std::floor((cy - double(origin_y_)) * d)) - height / 2 - 1;
        return o;
    };
    if (!anew) {
        // The visible cells must lie inside the image; then only the blit moves.
        const double reach = 4.0 * image_width + 4.0 * image_height;
        if (std::abs(cx - double(origin_x_)) > reach || std::abs(cy - double(origin_y_)) > reach)
            anew = true;
        else {
            const star_map_offsets o = offsets();
            // Renders anew whenever any part of the view would fall outside the image.
            anew = o.dx < 0 || o.dx + width > image_width || o.dy < 0 || o.dy + height > image_height;
        }
    }
    if (anew) {
        cell_size_ = d;
        universe_ = universe;
        render(model, cx, cy);
    }
    return offsets();
}

void star_map_image::render(game_model& model, double cx, double cy) {
    const int d = cell_size_;
    columns_ = bitmap_.width() / d;
    rows_count_ = bitmap_.height() / d;
    // Places the view centre about half the image's cells from the left and bottom. At width 815
    // and d = 5, 815 / 2 / 5 = 81, so cx = 1000.3 gives origin 919.
    origin_x_ = int64_t(std::floor(cx - double(bitmap_.width() / 2 / d)));
    origin_y_ = int64_t(std::floor(cy - double(bitmap_.height() / 2 / d)));
    renders_++;
    // At one pixel per cell there are no gradients or symbols, only the cells and the flux lines.
    if (d == 1) {
        render_cells_one_pixel(model);
        render_fluxes(model);
        return;
    }
    // The gradients blend each cell with its neighbours, so one extra cell is read on every side.
    read_cells(model, 1);
    render_gradients(model);
    render_fluxes(model);
    render_symbols(model);
}

void star_map_image::read_cells(game_model& model, int border) {
    const int stride = columns_ + 2 * border;
    // Every word is written below (zeros where the map ends), so the buffer is only resized.
    words_.resize(size_t(stride) * size_t(rows_count_ + 2 * border));
    const int64_t first_x = origin_x_ - border;
    // Rows are filled in image order, top first, so map_y falls as i rises.
    for (int i = -border; i < rows_count_ + border; i++) {
        const int64_t map_y = origin_y_ + rows_count_ - i - 1;
        uint32_t* out = words_.data() + size_t(i + border) * size_t(stride);
        int skip = 0;
        // Columns left of the 32-bit map read as 0. With first_x = INT32_MIN - 3, the first 3
        // words are zeroed and reading starts at INT32_MIN.
        if (first_x < INT32_MIN)
            skip = int(std::min<int64_t>(stride, INT32_MIN - first_x));
        std::fill(out, out + skip, 0u);
        // Rows outside the 32-bit map, and rows whose remaining columns all lie past it, are all
        // zeros.
        if (map_y < INT32_MIN || map_y > INT32_MAX || first_x + skip > INT32_MAX || skip >= stride) {
            std::fill(out + skip, out + stride, 0u);
            continue;
        }
        model.sectors.get_sector_row(int32_t(first_x + skip), int32_t(map_y), universe_, stride - skip,
                                     out + skip);
    }
}

uint32_t star_map_image::cell(int column, int row) const {
    // The +1s step over the border, so column -1 and row -1 are valid.
    return words_[size_t(row + 1) * size_t(columns_ + 2) + size_t(column + 1)];
}

const star_map_image::one_pixel_tile& star_map_image::tile_of(const star_map_sector& sector) {
    // The map holds indices rather than references, because emplace_back can move the tiles. A
    // returned reference is good only until a call adds a tile.
    const auto [at, added] = tiles_.try_emplace(&sector, uint32_t(tile_pixels_.size()));
    if (!added)
        return tile_pixels_[at->second];
    one_pixel_tile& tile = tile_pixels_.emplace_back();
    const uint32_t* pixel = tables().pixel;
    for (int row = 0; row < 16; row++)
        for (int column = 0; column < 16; column++)
            tile[size_t(row * 16 + column)] = pixel[cell_key(sector.cells[column * 16 + 15 - row])];
    return tile;
}

void star_map_image::render_cells_one_pixel(game_model& model) {
    // A cell per pixel: sector by sector straight into the pixels, a band of up to 16 image rows
    // (one row of sectors) at a time, each sector's rows copied from its tile.
    const size_t most_tiles = 4 * (size_t(columns_ / 16 + 2) * size_t(rows_count_ / 16 + 2));
    if (tiles_revision_ != model.sectors.revision() || tiles_.size() > most_tiles) {
        tiles_.clear();
        tile_pixels_.clear();
        tiles_revision_ = model.sectors.revision();
    }
    const uint32_t unexplored = tables().pixel[0];
    const int64_t top_y = origin_y_ + rows_count_ - 1, last_x = origin_x_ + columns_ - 1;
    uint32_t* rows[16];
    for (int i = 0; i < rows_count_;) {
        // Masking the low 4 bits rounds down to the sector's base, including for negative rows: -1
        // gives -16. With map_y = 37, y0 = 32 and the band is 6 rows, fewer if the image ends
        // first.
        const int64_t map_y = top_y - i, y0 = map_y & ~int64_t{15};
        const int band = int(std::min<int64_t>(map_y - y0 + 1, rows_count_ - i));
        const bool band_in_map = y0 >= INT32_MIN && y0 <= INT32_MAX;
        for (int k = 0; k < band; k++) rows[k] = bitmap_.row(i + k);
        for (int64_t x = origin_x_; x <= last_x;) {
            const int64_t x0 = x & ~int64_t{15};
            // run reaches the end of the sector or of the image, whichever comes first.
            const int run = int(std::min(x0 + 16, last_x + 1) - x), j = int(x - origin_x_);
            // Sectors that are not held, or that lie outside the 32-bit map, are drawn in word 0's
            // colour.
            const star_map_sector* s = band_in_map && x0 >= INT32_MIN && x0 <= INT32_MAX
                                           ? model.sectors.get_sector(int32_t(x0), int32_t(y0), universe_)
                                           : nullptr;
            if (!s) {
                for (int k = 0; k < band; k++) std::fill(rows[k] + j, rows[k] + j + run, unexplored);
            } else {
                const one_pixel_tile& tile = tile_of(*s);
                // The tile's row 0 is the sector's top row (y0 + 15).
                const uint32_t* from = tile.data() + (y0 + 15 - map_y) * 16 + (x - x0);
                for (int k = 0; k < band; k++) std::copy(from + k * 16, from + k * 16 + run, rows[k] + j);
            }
            x += run;
        }
        i += band;
    }
}

void star_map_image::render_gradients(game_model&) {
    // Background colours are computed for the border cells too, since the edge squares blend them.
    const int d = cell_size_, half = d / 2, stride = columns_ + 2;
    const uint32_t* background = tables().background;
    backgrounds_.resize(words_.size());
    for (size_t k = 0; k < words_.size(); k++) backgrounds_[k] = background[cell_key(words_[k])];
    auto colour = [](uint32_t pixel) { return velk_color::from_pixel(pixel); };
    // The square of cell j on row i blends the backgrounds of cells j-1, j of rows i-1, i. Open
    // space is mostly one colour, so squares whose corners all agree with their neighbours' are
    // filled as one rectangle.
    for (int i = 0; i <= rows_count_; i++) {
        const uint32_t* top = backgrounds_.data() + size_t(i) * size_t(stride);
        const uint32_t* bottom = top + stride;
        // Squares are shifted half a cell up and left, so each one spans from the centre of one
        // cell to the centre of the next. rows_count_ + 1 by columns_ + 1 squares cover the image.
        const int y0 = i * d - half;
        int j = 0;
        while (j <= columns_) {
            const uint32_t tl = top[j], tr = top[j + 1], bl = bottom[j], br = bottom[j + 1];
            if (tl == tr && tl == bl && tl == br) {
                int end = j + 1;
                while (end <= columns_ && top[end + 1] == tl && bottom[end + 1] == tl) end++;
                fill_rectangle(bitmap_, j * d - half, y0, (end - j) * d, d, tl);
                j = end;
                continue;
            }
            draw_cell_gradient(bitmap_, j * d - half, y0, d, colour(tl), colour(tr), colour(bl), colour(br));
            j++;
        }
    }
}

void star_map_image::render_fluxes(game_model& model) {
    const int d = cell_size_;
    // The horizontal offset of the line ends within their cells: d / 2, but 1 at d = 4.
    const int k = d == 4 ? d / 2 - 1 : d / 2;
    const int64_t height = bitmap_.height();
    for (const auto& f : model.fluxes.flux_list()) {
        // Only fluxes with both ends in the rendered universe are drawn.
        if (f->z1 != universe_ || f->z2 != universe_)
            continue;
        double x0 = double(k + (int64_t(f->x1) - origin_x_) * d);
        // Map y is flipped into image rows. At d = 5, height 815 and y1 = origin_y_, this gives
        // 815 - 0 - 2 - 1 = 812, the middle of the bottom cell (rows 810-814).
        double y0 = double(height - (int64_t(f->y1) - origin_y_) * d - d / 2 - 1);
        double x1 = double(k + (int64_t(f->x2) - origin_x_) * d);
        double y1 = double(height - (int64_t(f->y2) - origin_y_) * d - d / 2 - 1);
        // Ends far outside the image (a flux across the galaxy) are cut to a box around it first,
        // so the coordinates fit the line primitive; it walks only the visible part.
        constexpr double limit = 1 << 24;
        // Clipping to a box of ±2^24 happens only when some end lies beyond it.
        if (std::max({std::abs(x0), std::abs(y0), std::abs(x1), std::abs(y1)}) > limit &&
            !clip_segment(x0, y0, x1, y1, -limit, limit, limit))
            continue;
        bitmap_.draw_line(int(std::lround(x0)), int(std::lround(y0)), int(std::lround(x1)),
                          int(std::lround(y1)), star_map_cell::flux_line_color);
    }
}

void star_map_image::render_symbols(game_model&) {
    using namespace star_map_cell;
    const int d = cell_size_;
    for (int i = 0; i < rows_count_; i++)
        for (int j = 0; j < columns_; j++) {
            const uint32_t word = cell(j, i);
            const int what = content(word);
            if (what != content_flux_end && !is_star(word))
                continue;
            const int x = j * d, y = i * d;
            // d = 1 never reaches here, because render returns before this pass. At d = 2 a symbol
            // is a solid 2 x 2 block.
            if (d == 2) {
                const uint32_t pixel = cell_pixel(word);
                fill_square(bitmap_, x, y, 2, pixel);
            } else if (d <= 5) {
                // For sides 3 to 5, the glyph's centre is the cell's middle pixel, or pixel 1 at d
                // = 4. The glow needs a size above 8, so seed 0 is never used for noise.
                const int centre = d == 5 ? 2 : 1;
                if (what == content_flux_end)
                    draw_flux_end_small(bitmap_, x, y, d, word);
                else
                    draw_star_glyph(bitmap_, x + centre, y + centre, d, what, glow_background_, 0);
            } else if (what == content_flux_end) {
                draw_flux_end_rings(bitmap_, x + d / 2, y + d / 2, d, word);
            } else {
                // Map coordinates follow the image mapping, so each star keeps the same glow grain
                // whatever the pan.
                const int64_t map_x = origin_x_ + j, map_y = origin_y_ + rows_count_ - i - 1;
                draw_star_glyph(bitmap_, x + d / 2, y + d / 2, d, what, glow_background_,
                                glow_seed(map_x, map_y, universe_));
            }
        }
}
