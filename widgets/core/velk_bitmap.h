// The off-screen image every owner-drawn window paints on, with the software drawing primitives.
//
// Pixels are 32 bits, in memory blue, green, red, alpha (0xAARRGGBB as a little-endian word). The
// class knows nothing of the toolkit: windows copy it to the screen through widgets/wx/. All
// coordinates are pixels with (0, 0) at the top left, ranges are inclusive, and every primitive clips
// to the bitmap, so any coordinate (negative or huge) is safe.
//
// Two things serve cheap repaints of large windows:
// - Rows are kept in a ring: scroll_rows() moves the whole picture up or down by changing where row 0
//   starts, so scrolling a text window by one row costs one row of drawing, not a copy of the buffer.
//   row() hides the ring from every caller.
// - Every primitive marks the bands of rows it wrote as dirty; the window that shows the bitmap
//   converts and pushes only dirty bands (see widgets/wx/velk_screen_image.h).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "widgets/core/velk_color.h"

class velk_glyph_set;

class velk_bitmap {
  public:
    static constexpr int band_rows = 32;  // rows per dirty band
    static constexpr int max_dimension = 16384;

    velk_bitmap();                       // 16 x 16, opaque black
    velk_bitmap(int width, int height);  // every alpha byte 255; 0 x 0 when a size is bad
    velk_bitmap(const velk_bitmap&) = default;
    velk_bitmap(velk_bitmap&&) noexcept = default;
    velk_bitmap& operator=(const velk_bitmap&) = default;
    velk_bitmap& operator=(velk_bitmap&&) noexcept = default;

    // Make this bitmap a copy of another one.
    void assign(const velk_bitmap& other) { *this = other; }
    // Recreate with a new size (contents opaque black); false and an empty bitmap for a bad size.
    bool create(int width, int height);

    bool is_ok() const { return width_ > 0 && height_ > 0; }
    int width() const { return width_; }
    int height() const { return height_; }
    void get_size(int* width, int* height) const;

    // Direct pixel access. Rows are contiguous within themselves; use row() for each y. Taking a
    // row for writing marks its band dirty, so pixels written through it reach the screen.
    uint32_t* row(int y) {
        const size_t p = physical_row(y);
        if (p < size_t(height_)) {
            dirty_[p / band_rows] = 1;
        }
        return pixels_.data() + p * size_t(width_);
    }
    const uint32_t* row(int y) const { return pixels_.data() + physical_row(y) * size_t(width_); }
    uint32_t get_pixel(int x, int y) const;  // 0 outside the bitmap
    velk_color get_color(int x, int y) const { return velk_color::from_pixel(get_pixel(x, y)); }

    // Primitives named as the rest of the framework knows them.
    void Clear(velk_color color);
    void ClearAlpha();
    void DrawBitmapIgnoreAlpha(const velk_bitmap& source, int x, int y);
    void DrawFilledRectangle(int x0, int y0, int x1, int y1, velk_color color);
    void DrawGradientRectangle(int x0, int y0, int x1, int y1, velk_color top_left, velk_color top_right,
                               velk_color bottom_left, velk_color bottom_right);
    void DrawFilledCircle(int cx, int cy, float radius, velk_color color);
    void DrawFilledCircle(float cx, float cy, float radius, velk_color color);
    void DrawTextGlyph(const velk_bitmap& glyph, int x, int y, velk_color text, velk_color background);
    void DrawTextGlyphTransparent(const velk_bitmap& glyph, int x, int y, velk_color text);

    void draw_line(int x0, int y0, int x1, int y1, velk_color color);
    void set_pixel(int x, int y, velk_color color);
    void max_pixel(int x, int y, velk_color color);

    // sides: 1 top, 2 right, 4 bottom, 8 left.
    enum : int { frame_top = 1, frame_right = 2, frame_bottom = 4, frame_left = 8, frame_all = 15 };
    void draw_frame(int sides);
    void draw_frame(int sides, velk_color both);
    void draw_frame(int sides, velk_color outer, velk_color inner);
    void draw_outline(velk_color color);

    // Text from a font's pre-rendered glyphs (widgets/core/velk_glyph_set.h). Returns the x after
    // the last glyph drawn.
    int draw_text(const velk_glyph_set& font, std::string_view text, int x, int y, velk_color color,
                  velk_color background);
    int draw_text_transparent(const velk_glyph_set& font, std::string_view text, int x, int y,
                              velk_color color);
    static void measure_text(const velk_glyph_set& font, std::string_view text, int* width, int* height);

    // Moves the whole picture up by `rows` (down when negative). The rows that come in at the
    // exposed edge hold stale pixels and are marked dirty; the caller redraws them.
    // Pixels that stay keep their place in memory, so a window showing dirty bands by physical row
    // only converts the exposed rows and places the rest by ring_origin().
    void scroll_rows(int rows);
    int ring_origin() const { return origin_; }

    // Dirty bands, by physical row (row_index_in_ring / band_rows). A window converts a dirty band,
    // then clears it.
    int band_count() const { return int(dirty_.size()); }
    bool band_dirty(int band) const { return band >= 0 && band < band_count() && dirty_[band] != 0; }
    bool any_dirty() const;
    void clear_dirty();
    void mark_all_dirty();
    void mark_rows_dirty(int y0, int y1);  // logical rows, inclusive, clipped
    // Row data by physical index, for the window's conversion of dirty bands.
    const uint32_t* physical_row_data(int physical_y) const {
        return pixels_.data() + size_t(physical_y) * size_t(width_);
    }

  private:
    size_t physical_row(int y) const {
        int p = y + origin_;
        return size_t(p >= height_ ? p - height_ : p);
    }
    bool access_ok(const char* failure_message) const;
    void fill_span(int y, int x0, int x1, uint32_t pixel);  // clipped, inclusive
    void blend_glyph(const velk_bitmap& glyph, int x, int y, velk_color text, const velk_color* background);
    // One character of 128 and above at text[*at] (moved past it); returns the x after it.
    int draw_non_ascii(const velk_glyph_set& font, std::string_view text, size_t* at, int x, int y,
                       velk_color color, const velk_color* background);

    int width_ = 0;
    int height_ = 0;
    int origin_ = 0;
    std::vector<uint32_t> pixels_;
    std::vector<uint8_t> dirty_;
};
