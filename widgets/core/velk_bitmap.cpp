/*
 * Keeps a raster of 32-bit pixels whose stored rows form a ring. scroll_rows() turns the ring by
 * moving origin_ instead of copying pixels, and drawing addresses logical rows, which
 * physical_row() turns into stored rows. Beside the pixels, dirty_ holds one flag per band of
 * band_rows stored rows. Most drawing methods clip to the bitmap, write the colour bytes while
 * keeping the alpha byte, and set the bands of the rows they touched, which any_dirty() and
 * clear_dirty() then report and reset. Text is drawn with glyphs and pre-coloured tiles from a
 * velk_glyph_set.
 */
#include "widgets/core/velk_bitmap.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "foundation/log.h"
#include "widgets/core/utf8_text.h"
#include "widgets/core/velk_glyph_set.h"

// The code shifts red into bits 16 to 23 of a word; on a little-endian machine that word lies in
// memory as blue, green, red, alpha.
static_assert(std::endian::native == std::endian::little, "pixels are addressed as 0xAARRGGBB words");

namespace {

constexpr uint32_t opaque_black = 0xff000000u;
constexpr uint32_t alpha_mask = 0xff000000u;

bool valid_size(int width, int height) {
    return width > 0 && height > 0 && width <= velk_bitmap::max_dimension &&
           height <= velk_bitmap::max_dimension;
}

int clamp_int(int64_t value, int low, int high) {
    return int(std::clamp<int64_t>(value, low, high));
}

}  // namespace

velk_bitmap::velk_bitmap() {
    create(16, 16);
}

velk_bitmap::velk_bitmap(int width, int height) {
    create(width, height);
}

// On a bad size the bitmap is left 0 by 0 with no pixels and no bands, and the call returns false.
// origin_ is reset first, so that row 0 is stored first again.
bool velk_bitmap::create(int width, int height) {
    origin_ = 0;
    if (!valid_size(width, height)) {
        if (log_level > 1) {
            log_printf("Error in velk_bitmap::create(), bad size %d x %d.\n", width, height);
        }
        width_ = height_ = 0;
        pixels_.clear();
        dirty_.clear();
        return false;
    }
    width_ = width;
    height_ = height;
    pixels_.assign(size_t(width) * size_t(height), opaque_black);
    // There is one flag per band, rounded up so that a last partial band has one too: a height of
    // band_rows + 1 gives two flags. Every flag starts set, so every row counts as changed.
    dirty_.assign(size_t((height + band_rows - 1) / band_rows), 1);
    return true;
}

void velk_bitmap::get_size(int* width, int* height) const {
    if (width) {
        *width = width_;
    }
    if (height) {
        *height = height_;
    }
}

uint32_t velk_bitmap::get_pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) {
        return 0;
    }
    return row(y)[x];
}

bool velk_bitmap::access_ok(const char* failure_message) const {
    if (is_ok()) {
        return true;
    }
    if (log_level > 1) {
        log_write(failure_message);
    }
    return false;
}

// --- dirty bands and the row ring ---

bool velk_bitmap::any_dirty() const {
    return std::any_of(dirty_.begin(), dirty_.end(), [](uint8_t d) { return d != 0; });
}

void velk_bitmap::clear_dirty() {
    std::fill(dirty_.begin(), dirty_.end(), 0);
}

void velk_bitmap::mark_all_dirty() {
    std::fill(dirty_.begin(), dirty_.end(), 1);
}

// Clamps the logical range, then maps both ends to stored rows. Bands are indexed by stored row,
// so the flags set are those covering where the rows are stored.
void velk_bitmap::mark_rows_dirty(int y0, int y1) {
    if (!is_ok()) {
        return;
    }
    y0 = std::max(y0, 0);
    y1 = std::min(y1, height_ - 1);
    if (y0 > y1) {
        return;
    }
    int p0 = int(physical_row(y0));
    int p1 = int(physical_row(y1));
    if (p0 <= p1) {
        std::fill(dirty_.begin() + p0 / band_rows, dirty_.begin() + p1 / band_rows + 1, 1);
    } else {  // the range wraps round the ring
        // The first row is stored after the last one here, so two runs are set: from p0's band to
        // the end, and from the start to p1's band.
        std::fill(dirty_.begin() + p0 / band_rows, dirty_.end(), 1);
        std::fill(dirty_.begin(), dirty_.begin() + p1 / band_rows + 1, 1);
    }
}

// A positive count moves the content up. No pixel is copied, and the newly exposed rows keep
// whatever the ring held there; they are only marked dirty.
void velk_bitmap::scroll_rows(int rows) {
    if (!is_ok() || rows == 0) {
        return;
    }
    // A scroll of the whole height or more leaves no row in place, so origin_ stays put and every
    // band is marked.
    if (rows >= height_ || rows <= -height_) {
        mark_all_dirty();
        return;
    }
    // Logical row y now shows what was at y + rows.
    origin_ = int(((int64_t(origin_) + rows) % height_ + height_) % height_);
    if (rows > 0) {
        mark_rows_dirty(height_ - rows, height_ - 1);
    } else {
        mark_rows_dirty(0, -rows - 1);
    }
}

// --- fills ---

void velk_bitmap::fill_span(int y, int x0, int x1, uint32_t pixel) {
    // Writes the whole word, alpha included, over the inclusive columns x0..x1 after clipping. It
    // sets no band, so each caller marks its own rows.
    x0 = std::max(x0, 0);
    x1 = std::min(x1, width_ - 1);
    if (y < 0 || y >= height_ || x0 > x1) {
        return;
    }
    std::fill(row(y) + x0, row(y) + x1 + 1, pixel);
}

void velk_bitmap::Clear(velk_color color) {
    if (!access_ok("Error in velk_bitmap::Clear(), pixel data failed?\n")) {
        return;
    }
    std::fill(pixels_.begin(), pixels_.end(), color.to_pixel());
    mark_all_dirty();
}

void velk_bitmap::ClearAlpha() {
    if (!access_ok("Error in velk_bitmap::ClearAlpha(), pixel data failed?\n")) {
        return;
    }
    for (uint32_t& p : pixels_) {
        p |= alpha_mask;
    }
    mark_all_dirty();
}

void velk_bitmap::DrawFilledRectangle(int x0, int y0, int x1, int y1, velk_color color) {
    if (!access_ok("Error in velk_bitmap::DrawFilledRectangle(), pixel data failed?\n")) {
        return;
    }
    // Corners are inclusive and may come in either order. Rows are clipped here and columns in
    // fill_span, and a rectangle wholly outside returns before any band is set.
    if (x1 < x0) {
        std::swap(x0, x1);
    }
    if (y1 < y0) {
        std::swap(y0, y1);
    }
    y0 = std::max(y0, 0);
    y1 = std::min(y1, height_ - 1);
    if (y0 > y1 || x1 < 0 || x0 >= width_) {
        return;
    }
    uint32_t pixel = color.to_pixel();
    for (int y = y0; y <= y1; ++y) {
        fill_span(y, x0, x1, pixel);
    }
    mark_rows_dirty(y0, y1);
}

void velk_bitmap::DrawBitmapIgnoreAlpha(const velk_bitmap& source, int x, int y) {
    if (!access_ok("Error in velk_bitmap::DrawBitmapIgnoreAlpha(), pixel data dest failed?\n")) {
        return;
    }
    if (!source.is_ok()) {
        if (log_level > 1) {
            log_write("Error in velk_bitmap::DrawBitmapIgnoreAlpha(), pixel data src failed?\n");
        }
        return;
    }
    // Copying rows of a bitmap onto itself could read rows already overwritten when the two areas
    // overlap, so the copy reads from a snapshot instead.
    if (&source == this) {  // drawing a bitmap onto itself: copy from a snapshot
        velk_bitmap copy(source);
        DrawBitmapIgnoreAlpha(copy, x, y);
        return;
    }
    // Clips the source to the part that lands on this bitmap; sx1 and sy1 are exclusive. At x = -3
    // the copy starts at source column 3.
    int sx0 = std::max(0, -x);
    int sy0 = std::max(0, -y);
    int sx1 = std::min(source.width_, width_ - x);  // exclusive
    int sy1 = std::min(source.height_, height_ - y);
    if (sx0 >= sx1 || sy0 >= sy1) {
        return;
    }
    size_t bytes = size_t(sx1 - sx0) * sizeof(uint32_t);
    // Each row is looked up through row() in both bitmaps and copied as whole words, source alpha
    // included, with no blending.
    for (int sy = sy0; sy < sy1; ++sy) {
        std::memcpy(row(y + sy) + x + sx0, source.row(sy) + sx0, bytes);
    }
    mark_rows_dirty(y + sy0, y + sy1 - 1);
}

// --- gradient ---

void velk_bitmap::DrawGradientRectangle(int x0, int y0, int x1, int y1, velk_color top_left,
                                        velk_color top_right, velk_color bottom_left,
                                        velk_color bottom_right) {
    if (!access_ok("Error in velk_bitmap::DrawGradientRectangle(), pixel data failed?\n")) {
        return;
    }
    if (x1 < x0) {
        std::swap(x0, x1);
    }
    if (y1 < y0) {
        std::swap(y0, y1);
    }
    // A rectangle wholly outside returns before any band is set; otherwise the clipped bounds
    // cx0..cx1 and cy0..cy1 limit the drawing.
    if (x1 < 0 || y1 < 0 || x0 >= width_ || y0 >= height_) {
        return;
    }
    const int cx0 = std::max(x0, 0), cx1 = std::min(x1, width_ - 1);
    const int cy0 = std::max(y0, 0), cy1 = std::min(y1, height_ - 1);

    // Edge colours in 8.8 fixed point, stepped once before each drawn row.
    const int64_t rows_divisor = int64_t(y1) - y0 + 2;
    const int tl[3] = {top_left.red, top_left.green, top_left.blue};
    const int tr[3] = {top_right.red, top_right.green, top_right.blue};
    const int bl[3] = {bottom_left.red, bottom_left.green, bottom_left.blue};
    const int br[3] = {bottom_right.red, bottom_right.green, bottom_right.blue};
    int left[3], right[3], left_step[3], right_step[3];
    for (int c = 0; c < 3; ++c) {
        left[c] = tl[c] * 256;
        right[c] = tr[c] * 256;
        // Example: red 0 at top left and 255 at bottom left over rows 0 to 9 gives a divisor of 11
        // and a step of 65280 / 11 = 5934. The first drawn row then starts at 5934 >> 8 = 23 and
        // the last at 59340 >> 8 = 231, short of both corner colours.
        left_step[c] = int((int64_t(bl[c]) - tl[c]) * 256 / rows_divisor);
        right_step[c] = int((int64_t(br[c]) - tr[c]) * 256 / rows_divisor);
    }
    const int columns_divisor = (cx1 - cx0) + 2;
    for (int y = cy0; y <= cy1; ++y) {
        // Along a row the colour walks from the left edge towards the right in steps of a
        // columns_divisor share; 16 bits hold 255 in 8.8 form, and acc >> 8 is the whole channel
        // value.
        uint16_t acc[3];
        uint16_t step[3];
        for (int c = 0; c < 3; ++c) {
            left[c] += left_step[c];
            right[c] += right_step[c];
            acc[c] = uint16_t(left[c]);
            step[c] = uint16_t((right[c] - left[c]) / columns_divisor);
        }
        uint32_t* p = row(y);
        for (int x = cx0; x <= cx1; ++x) {
            p[x] = (p[x] & alpha_mask) | (uint32_t(acc[0] >> 8) << 16) | (uint32_t(acc[1] >> 8) << 8) |
                   uint32_t(acc[2] >> 8);
            for (int c = 0; c < 3; ++c) {
                acc[c] = uint16_t(acc[c] + step[c]);
            }
        }
    }
    mark_rows_dirty(cy0, cy1);
}

// --- circles ---

void velk_bitmap::DrawFilledCircle(int cx, int cy, float radius, velk_color color) {
    if (!access_ok("Error in velk_bitmap::DrawFilledCircle(), pixel data failed?\n")) {
        return;
    }
    double r = (radius > 0.0f) ? double(radius) : 0.0;  // NaN becomes 0 too
    if (r > 44000.0) {
        return;
    }
    // r2 = floor((r + 0.5) * r) lies slightly above r * r, which widens the spans. For r = 3 it is
    // 10, giving half-widths 3, 3, 2 and 1 for rows 0 to 3 from the centre; row 4 (m = 4) is
    // skipped. A radius of 0 gives one pixel at the centre.
    const int64_t m = int64_t(std::floor(r)) + 1;
    const int64_t r2 = int64_t(std::floor((r + 0.5) * r));
    // ya is clamped to [0, height_] and yb to [-1, height_ - 1], so a circle wholly above or below
    // the bitmap leaves ya > yb and neither draws nor marks anything.
    const int ya = clamp_int(int64_t(cy) - m, 0, height_);
    const int yb = clamp_int(int64_t(cy) + m, -1, height_ - 1);
    const uint32_t pixel = color.to_pixel();
    for (int y = ya; y <= yb; ++y) {
        int64_t t = int64_t(y) - cy;
        int64_t rest = r2 - t * t;
        if (rest < 0) {
            continue;
        }
        // half is the span's half-width, truncated. The span ends are clamped into [-1, width_] so
        // they fit an int, and fill_span clips the rest.
        int64_t half = int64_t(std::sqrt(double(rest)));
        fill_span(y, clamp_int(int64_t(cx) - half, -1, width_), clamp_int(int64_t(cx) + half, -1, width_),
                  pixel);
    }
    if (ya <= yb) {
        mark_rows_dirty(ya, yb);
    }
}

void velk_bitmap::DrawFilledCircle(float cx, float cy, float radius, velk_color color) {
    if (!access_ok("Error in velk_bitmap::DrawFilledCircle(), pixel data failed?\n")) {
        return;
    }
    double r = (radius > 0.0f) ? double(radius) : 0.0;
    // Non-finite centres and huge radii draw nothing, which keeps the later conversions to int
    // defined.
    if (r > 1e12 || !std::isfinite(cx) || !std::isfinite(cy)) {
        return;
    }
    const double x = cx, y = cy;
    if (x + r < 0.0 || y + r < 0.0 || x - r > width_ || y - r > height_) {
        return;
    }
    const double first = std::max(std::floor(y - r + 0.5), 0.0);
    const double last = std::min(std::floor(y + r + 0.5), double(height_ - 1));
    if (first > last) {
        return;
    }
    const uint32_t pixel = color.to_pixel();
    for (int i = int(first); i <= int(last); ++i) {
        double v = r * r - (y - i) * (y - i);
        if (v < 0.0) {
            continue;
        }
        double a = std::sqrt(v);
        // left is the smallest column above x - a and right is the largest at or below x + a.
        // Where a is 0, left is one more than right, so the span is empty.
        double left = std::clamp(std::floor(x - a) + 1.0, -1.0, double(width_));
        double right = std::clamp(std::floor(x + a), -1.0, double(width_));
        fill_span(i, int(left), int(right), pixel);
    }
    // Rows first to last are all marked, even where a span came out empty.
    mark_rows_dirty(int(first), int(last));
}

// --- pixels and lines ---

void velk_bitmap::set_pixel(int x, int y, velk_color color) {
    // Keeps the alpha byte and sets only the band holding the pixel's stored row.
    if (x < 0 || y < 0 || x >= width_ || y >= height_) {
        return;
    }
    uint32_t& p = row(y)[x];
    p = (p & alpha_mask) | color.to_rgb();
    dirty_[physical_row(y) / band_rows] = 1;
}

void velk_bitmap::max_pixel(int x, int y, velk_color color) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) {
        return;
    }
    uint32_t& p = row(y)[x];
    // Each channel becomes the larger of old and new, with the new one clamped to 0..255 first: a
    // pixel of 200, 10, 10 given 50, 100, 0 becomes 200, 100, 10.
    uint32_t r = std::max<uint32_t>((p >> 16) & 0xff, uint32_t(std::clamp(color.red, 0, 255)));
    uint32_t g = std::max<uint32_t>((p >> 8) & 0xff, uint32_t(std::clamp(color.green, 0, 255)));
    uint32_t b = std::max<uint32_t>(p & 0xff, uint32_t(std::clamp(color.blue, 0, 255)));
    p = (p & alpha_mask) | (r << 16) | (g << 8) | b;
    dirty_[physical_row(y) / band_rows] = 1;
}

namespace {

// Walks a line along its major axis with the error term of the classic integer algorithm, starting
// at step `first` without visiting the steps before it, so that a line far longer than the bitmap
// costs no more than its visible part.
template <typename Plot>
void walk_line(int64_t major0, int64_t minor0, int64_t major_length, int64_t minor_length, int64_t minor_step,
               int64_t first, int64_t last, Plot plot) {
    // Had the minor coordinate never moved, the error after first steps would be error0 - first *
    // minor_length. moves counts the times it did move (each time the error fell below 0), which
    // restores what the step-by-step loop would reach. With major_length 10, minor_length 3 and
    // first 4, this gives an error of -7, moves of 1, an error of 3 and a minor of minor0 + 1, the
    // same as four plain steps.
    const int64_t error0 = major_length / 2;
    int64_t error = error0 - first * minor_length;
    int64_t moves = 0;
    if (error < 0) {
        moves = (-error + major_length - 1) / major_length;
        error += moves * major_length;
    }
    int64_t minor = minor0 + moves * minor_step;
    for (int64_t k = first; k <= last; ++k) {
        plot(major0 + k, minor);
        error -= minor_length;
        if (error < 0) {
            minor += minor_step;
            error += major_length;
        }
    }
}

}  // namespace

void velk_bitmap::draw_line(int x0, int y0, int x1, int y1, velk_color color) {
    if (!is_ok()) {
        return;
    }
    if (x0 == x1 && y0 == y1) {
        set_pixel(x0, y0, color);
        return;
    }
    // Differences are taken in 64 bits, so lines between extreme int coordinates do not overflow.
    const int64_t dx = std::abs(int64_t(x1) - x0);
    const int64_t dy = std::abs(int64_t(y1) - y0);
    // walk_line keeps the major coordinate inside the bitmap; the minor one is checked here.
    const uint32_t rgb = color.to_rgb();
    auto plot = [&](int x, int y) {
        uint32_t& p = row(y)[x];
        p = (p & alpha_mask) | rgb;
    };
    auto plot_xy = [&](int64_t x, int64_t y) {
        if (y >= 0 && y < height_) {
            plot(int(x), int(y));
        }
    };
    auto plot_yx = [&](int64_t y, int64_t x) {
        if (x >= 0 && x < width_) {
            plot(int(x), int(y));
        }
    };
    // The longer axis is the major one (dx equal to dy goes the y-major way), and the endpoints
    // are ordered along it so that walk_line always steps forward. first and last clip the major
    // coordinate to the bitmap: from x -5 to 20 on a 10-wide bitmap, first is 5 and last is
    // min(25, 14) = 14, so x runs from 0 to 9.
    if (dy < dx) {
        if (x1 < x0) {
            std::swap(x0, x1);
            std::swap(y0, y1);
        }
        int64_t first = std::max<int64_t>(0, -int64_t(x0));
        int64_t last = std::min<int64_t>(dx, int64_t(width_) - 1 - x0);
        walk_line(x0, y0, dx, dy, y1 > y0 ? 1 : -1, first, last, plot_xy);
    } else {
        if (y1 < y0) {
            std::swap(x0, x1);
            std::swap(y0, y1);
        }
        int64_t first = std::max<int64_t>(0, -int64_t(y0));
        int64_t last = std::min<int64_t>(dy, int64_t(height_) - 1 - y0);
        walk_line(y0, x0, dy, dx, x1 > x0 ? 1 : -1, first, last, plot_yx);
    }
}

// --- frames ---

void velk_bitmap::draw_frame(int sides) {
    draw_frame(sides, velk_color(255, 255, 255), velk_color(128, 128, 128));
}

void velk_bitmap::draw_frame(int sides, velk_color both) {
    draw_frame(sides, both, both);
}

void velk_bitmap::draw_frame(int sides, velk_color outer, velk_color inner) {
    if (!is_ok()) {
        return;
    }
    const int w = width_, h = height_;
    // Sides first, then top and bottom over them, so the outer line runs unbroken round the corners.
    if (sides & frame_left) {
        // Left and right sides are two pixels thick, with outer at the edge and inner next to it;
        // top and bottom get the outer line only.
        draw_line(0, 0, 0, h - 1, outer);
        draw_line(1, 0, 1, h - 1, inner);
    }
    if (sides & frame_right) {
        draw_line(w - 1, 0, w - 1, h - 1, outer);
        draw_line(w - 2, 0, w - 2, h - 1, inner);
    }
    if (sides & frame_top) {
        draw_line(0, 0, w - 1, 0, outer);
    }
    if (sides & frame_bottom) {
        draw_line(0, h - 1, w - 1, h - 1, outer);
    }
}

void velk_bitmap::draw_outline(velk_color color) {
    if (!is_ok()) {
        return;
    }
    // Each line starts one pixel past a corner, yet three corners are still reached by some line.
    // The four set_pixel calls come last, so every corner ends up black.
    const int w = width_, h = height_;
    draw_line(0, 1, 0, h - 1, color);
    draw_line(1, 0, w - 1, 0, color);
    draw_line(w - 1, 1, w - 1, h - 1, color);
    draw_line(1, h - 1, w - 1, h - 1, color);
    const velk_color black(0, 0, 0);
    set_pixel(0, 0, black);
    set_pixel(w - 1, 0, black);
    set_pixel(0, h - 1, black);
    set_pixel(w - 1, h - 1, black);
}

// --- glyphs and text ---

void velk_bitmap::blend_glyph(const velk_bitmap& glyph, int x, int y, velk_color text,
                              const velk_color* background) {
    // Clips the glyph to the part inside this bitmap. Coverage, from 0 to 255, is read from the
    // glyph pixel's green byte.
    const int gx0 = std::max(0, -x), gy0 = std::max(0, -y);
    const int gx1 = std::min(glyph.width_, width_ - x), gy1 = std::min(glyph.height_, height_ - y);
    if (gx0 >= gx1 || gy0 >= gy1) {
        return;
    }
    const int tr = text.red, tg = text.green, tb = text.blue;
    const uint32_t background_rgb = background ? background->to_rgb() : 0;
    for (int gy = gy0; gy < gy1; ++gy) {
        const uint32_t* src = glyph.row(gy);
        uint32_t* dst = row(y + gy) + x;
        for (int gx = gx0; gx < gx1; ++gx) {
            const int t = int((src[gx] >> 8) & 0xff);
            uint32_t& d = dst[gx];
            // An uncovered pixel takes the background colour when one is given and is left as it
            // is otherwise.
            if (t == 0) {
                if (background) {
                    d = (d & alpha_mask) | background_rgb;
                }
                continue;
            }
            const int br = background ? background->red : int((d >> 16) & 0xff);
            const int bg = background ? background->green : int((d >> 8) & 0xff);
            const int bb = background ? background->blue : int(d & 0xff);
            // Mixes by coverage and divides by 256: full coverage of white text over black gives
            // 255 * 255 / 256 = 254.
            const uint32_t r = uint32_t((t * tr + (255 - t) * br) / 256) & 0xff;
            const uint32_t g = uint32_t((t * tg + (255 - t) * bg) / 256) & 0xff;
            const uint32_t b = uint32_t((t * tb + (255 - t) * bb) / 256) & 0xff;
            d = (d & alpha_mask) | (r << 16) | (g << 8) | b;
        }
    }
    mark_rows_dirty(y + gy0, y + gy1 - 1);
}

void velk_bitmap::DrawTextGlyph(const velk_bitmap& glyph, int x, int y, velk_color text,
                                velk_color background) {
    if (!access_ok("Error in velk_bitmap::DrawTextGlyph(), pixel data dest failed?\n")) {
        return;
    }
    if (!glyph.is_ok()) {
        if (log_level > 1) {
            log_write("Error in velk_bitmap::DrawTextGlyph(), pixel data src failed?\n");
        }
        return;
    }
    blend_glyph(glyph, x, y, text, &background);
}

void velk_bitmap::DrawTextGlyphTransparent(const velk_bitmap& glyph, int x, int y, velk_color text) {
    if (!access_ok("Error in velk_bitmap::DrawTextGlyphTransparent(), pixel data dest failed?\n")) {
        return;
    }
    if (!glyph.is_ok()) {
        if (log_level > 1) {
            log_write("Error in velk_bitmap::DrawTextGlyphTransparent(), pixel data src failed?\n");
        }
        return;
    }
    blend_glyph(glyph, x, y, text, nullptr);
}

int velk_bitmap::draw_text(const velk_glyph_set& font, std::string_view text, int x, int y, velk_color color,
                           velk_color background) {
    if (!access_ok("Error in velk_bitmap::DrawTextGlyph(), pixel data dest failed?\n")) {
        return x;
    }
    // Text that starts below or right of the bitmap draws nothing and returns x unchanged.
    // Otherwise the result is the pen position after the last glyph, which may lie past the right
    // edge.
    if (y > height_ || x > width_) {
        return x;
    }
    // Opaque glyphs come from the font's coloured tiles: the same pixels as DrawTextGlyph, copied
    // row by row across the whole run so that each destination row is written front to back.
    const velk_glyph_tiles& tiles = font.tiles(color, background);
    struct placed {
        const uint32_t* tile;
        int x, width, height, first_column, end_column;
    };
    // A batch holds up to 128 ASCII glyphs and also ends at a byte of 0x80 or above. After the
    // batch is drawn, draw_non_ascii handles that one character before the next batch starts.
    constexpr int batch = 128;
    placed items[batch];
    size_t at = 0;
    while (at < text.size()) {
        int count = 0, tallest = 0;
        for (; at < text.size() && count < batch; ++at) {
            const int code = static_cast<unsigned char>(text[at]);
            if (code >= 0x80) {
                break;
            }
            const velk_bitmap* glyph = font.glyph(code);
            if (!glyph) {
                continue;
            }
            const int gw = glyph->width();
            const int first_column = std::max(0, -x), end_column = std::min(gw, width_ - x);
            // A glyph wholly off the left or right edge, or one with no tile, is not drawn but
            // still advances x by its width.
            if (first_column < end_column && tiles.offset[code] >= 0) {
                items[count++] = {tiles.pixels.data() + tiles.offset[code],
                                  x,
                                  gw,
                                  glyph->height(),
                                  first_column,
                                  end_column};
                tallest = std::max(tallest, glyph->height());
            }
            x += gw;
        }
        // Rows are clipped against the tallest glyph in the batch, and a shorter glyph is skipped
        // in rows below its own height.
        const int gy0 = std::max(0, -y), gy1 = std::min(tallest, height_ - y);
        for (int gy = gy0; gy < gy1; ++gy) {
            uint32_t* dst_row = row(y + gy);
            for (int i = 0; i < count; ++i) {
                const placed& item = items[i];
                if (gy >= item.height) {
                    continue;
                }
                const uint32_t* __restrict src =
                    item.tile + size_t(gy) * size_t(item.width) + item.first_column;
                uint32_t* __restrict dst = dst_row + item.x + item.first_column;
                const int count_columns = item.end_column - item.first_column;
                for (int gx = 0; gx < count_columns; ++gx) {
                    // The destination's colour bytes are cleared and the tile word is OR-ed in, so
                    // the destination's alpha byte is kept.
                    dst[gx] = (dst[gx] & alpha_mask) | src[gx];
                }
            }
        }
        if (count > 0 && gy0 < gy1) {
            mark_rows_dirty(y + gy0, y + gy1 - 1);
        }
        if (at < text.size() && static_cast<unsigned char>(text[at]) >= 0x80) {
            x = draw_non_ascii(font, text, &at, x, y, color, &background);
        }
    }
    return x;
}

int velk_bitmap::draw_non_ascii(const velk_glyph_set& font, std::string_view text, size_t* at, int x, int y,
                                velk_color color, const velk_color* background) {
    // An invalid lead byte is drawn as '.', while a stray continuation byte draws nothing. *at
    // moves by the decoded length, which is 1 for an invalid byte, so a truncated three-byte
    // sequence shows as a single dot.
    const unsigned char byte = static_cast<unsigned char>(text[*at]);
    const utf8::decoded d = utf8::decode(text, *at);
    *at += size_t(d.length);
    const velk_bitmap* glyph = nullptr;
    bool mark = false;
    if (!d.valid) {
        glyph = utf8::is_continuation(byte) ? nullptr : font.glyph('.');
    } else {
        glyph = &font.glyph_for(d.code_point);
        // A zero-width mark was rendered over a blank cell: it goes over the character before it.
        mark = utf8::cells(d.code_point) == 0;
    }
    if (!glyph || !glyph->is_ok()) {
        return x;
    }
    // A mark is drawn one cell back, always transparently, and leaves x where it was; every other
    // glyph advances x by its width.
    const int gx = mark ? x - font.cell_width() : x;
    if (mark || !background) {
        DrawTextGlyphTransparent(*glyph, gx, y, color);
    } else {
        DrawTextGlyph(*glyph, gx, y, color, *background);
    }
    return mark ? x : x + glyph->width();
}

int velk_bitmap::draw_text_transparent(const velk_glyph_set& font, std::string_view text, int x, int y,
                                       velk_color color) {
    if (!access_ok("Error in velk_bitmap::DrawTextGlyphTransparent(), pixel data dest failed?\n")) {
        return x;
    }
    if (y > height_ || x > width_) {
        return x;
    }
    // Draws glyph by glyph with blending, so existing pixels show wherever coverage is 0. Glyphs
    // from the right edge onwards are not drawn but still advance x.
    for (size_t at = 0; at < text.size();) {
        const unsigned char byte = static_cast<unsigned char>(text[at]);
        if (byte >= 0x80) {
            x = draw_non_ascii(font, text, &at, x, y, color, nullptr);
            continue;
        }
        ++at;
        const velk_bitmap* glyph = font.glyph(byte);
        if (!glyph) {
            continue;
        }
        if (x < width_) {
            DrawTextGlyphTransparent(*glyph, x, y, color);
        }
        x += glyph->width();
    }
    return x;
}

void velk_bitmap::measure_text(const velk_glyph_set& font, std::string_view text, int* width, int* height) {
    font.text_extent(text, width, height);
}
