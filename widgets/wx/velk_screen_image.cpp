/*
 * Paints a velk_bitmap onto a wxDC. The bitmap's rows are stored as a ring that starts at
 * ring_origin(). paint() first tries the cairo path, which wraps the bitmap's memory as a surface
 * and draws it in two clipped parts. When that path is compiled out or declines the context,
 * paint() rebuilds the strip cache on a size change, converts the dirty or missing strips, clears
 * the dirty marks and draws each strip at its rotated screen row. width_ and height_ record the
 * size the strips were built for.
 */
#include "widgets/wx/velk_screen_image.h"

#include <algorithm>

#include <wx/rawbmp.h>

#include "widgets/core/velk_bitmap.h"

#if defined(__WXGTK3__) && defined(QV_HAVE_CAIRO)
#include <cairo.h>
#endif

void velk_screen_image::reset() {
    strips_.clear();
    width_ = height_ = 0;
}

void velk_screen_image::convert_strip(const velk_bitmap& source, int strip) {
    // Strip s starts at physical row s*band_rows, and the last strip is shorter when the height is
    // not a multiple of the band size. With 32-row bands and height 100, strip 3 holds 4 rows.
    const int first = strip * velk_bitmap::band_rows;
    const int rows = std::min(velk_bitmap::band_rows, height_ - first);
    wxBitmap& target = strips_[size_t(strip)];
    // Reuses the existing bitmap when its size still matches, so only its pixels are rewritten.
    if (!target.IsOk() || target.GetWidth() != width_ || target.GetHeight() != rows) {
        target.Create(width_, rows, 24);
    }
    wxNativePixelData data(target);
    // If raw access fails, the strip keeps its old pixels, yet paint still counts it as converted.
    if (!data) {
        return;
    }
    wxNativePixelData::Iterator line(data);
    for (int r = 0; r < rows; ++r) {
        // These are physical rows, not screen rows: strips stay in ring order and paint places
        // them.
        const uint32_t* src = source.physical_row_data(first + r);
        wxNativePixelData::Iterator p = line;
        for (int x = 0; x < width_; ++x, ++p) {
            const uint32_t pixel = src[x];
            // Each source pixel holds red in bits 16 to 23, green in bits 8 to 15 and blue in bits
            // 0 to 7; the top byte is dropped.
            p.Red() = static_cast<unsigned char>(pixel >> 16);
            p.Green() = static_cast<unsigned char>(pixel >> 8);
            p.Blue() = static_cast<unsigned char>(pixel);
        }
        // Moves to the next row by stepping a saved line iterator, since the pixel iterator only
        // walks along a row.
        line.OffsetY(data, 1);
    }
}

bool velk_screen_image::paint_through_cairo(velk_bitmap& source, wxDC& dc, int x, int y) {
#if defined(__WXGTK3__) && defined(QV_HAVE_CAIRO)
    auto* cr = static_cast<cairo_t*>(dc.GetHandle());
    const int width = source.width(), height = source.height();
    const int stride = width * 4;
    // The surface is described with a stride of width*4, so cairo's own stride for this width must
    // be the same. Without a cairo context, or if the strides differ, paint falls back to strips.
    if (cr == nullptr || cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, width) != stride) {
        return false;
    }
    // cairo only reads from a source surface; the cast lets it wrap the bitmap without a copy.
    auto* pixels = reinterpret_cast<unsigned char*>(const_cast<uint32_t*>(source.physical_row_data(0)));
    cairo_surface_t* surface = cairo_image_surface_create_for_data(pixels, CAIRO_FORMAT_RGB24, width, height, stride);
    // A failed surface is destroyed, and the strip path is used instead.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return false;
    }
    // Physical rows origin..height-1 show at the top, rows 0..origin-1 below them.
    const int origin = source.ring_origin();
    auto draw_part = [&](int screen_top, int rows, int physical_top) {
        if (rows <= 0) {
            return;
        }
        cairo_save(cr);
        cairo_rectangle(cr, x, y + screen_top, width, rows);
        cairo_clip(cr);
        // Offsetting the surface by -physical_top makes the clipped rectangle show physical rows
        // starting at physical_top.
        cairo_set_source_surface(cr, surface, x, y + screen_top - physical_top);
        // SOURCE replaces the destination pixels instead of blending with them.
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_paint(cr);
        cairo_restore(cr);
    };
    // With height 100 and origin 30, physical rows 30 to 99 fill screen rows 0 to 69 and rows 0 to
    // 29 fill rows 70 to 99; with origin 0, the second call draws nothing.
    draw_part(0, height - origin, origin);
    draw_part(height - origin, origin, 0);
    // The bitmap's memory must not be read after this paint.
    cairo_surface_finish(surface);
    cairo_surface_destroy(surface);
    source.clear_dirty();
    return true;
#else
    (void)source, (void)dc, (void)x, (void)y;
    return false;
#endif
}

void velk_screen_image::paint(velk_bitmap& source, wxDC& dc, int x, int y) {
    // Reset first, so an early return or the cairo path reports 0.
    converted_last_ = 0;
    if (!source.is_ok()) {
        return;
    }
    if (paint_through_cairo(source, dc, x, y)) {
        return;
    }
    if (source.width() != width_ || source.height() != height_) {
        width_ = source.width();
        height_ = source.height();
        // Any size change drops every strip and marks all bands dirty, so each band is converted
        // below.
        strips_.assign(size_t(source.band_count()), wxBitmap());
        source.mark_all_dirty();
    }
    const int strips = int(strips_.size());
    for (int s = 0; s < strips; ++s) {
        // A strip is converted when its band is dirty or when it holds no valid bitmap, for
        // example after a failed creation.
        if (source.band_dirty(s) || !strips_[size_t(s)].IsOk()) {
            convert_strip(source, s);
            ++converted_last_;
        }
    }
    source.clear_dirty();

    // Strips are in ring order; place each at the screen row its first pixel row shows.
    const int origin = source.ring_origin();
    if (origin != 0) {
        // Only a rotated ring needs clipping, because the wrapped copy drawn below reaches outside
        // the picture.
        dc.SetClippingRegion(x, y, width_, height_);
    }
    for (int s = 0; s < strips; ++s) {
        const wxBitmap& strip = strips_[size_t(s)];
        if (!strip.IsOk()) {
            continue;
        }
        // With 32-row bands, height 100 and origin 40, strip 1 starts at physical row 32, so top =
        // -8 + 100 = 92. Its rows run past row 99, so it is drawn a second time at -8, and the
        // clip trims both copies to the picture.
        int top = s * velk_bitmap::band_rows - origin;
        if (top < 0) {
            top += height_;
        }
        dc.DrawBitmap(strip, x, y + top, false);
        if (top + strip.GetHeight() > height_) {
            dc.DrawBitmap(strip, x, y + top - height_, false);
        }
    }
    if (origin != 0) {
        dc.DestroyClippingRegion();
    }
}
