#include "widgets/wx/velk_screen_image.h"

#include <algorithm>

#include <wx/rawbmp.h>

#include "widgets/core/velk_bitmap.h"

void velk_screen_image::reset() {
    strips_.clear();
    width_ = height_ = 0;
}

void velk_screen_image::convert_strip(const velk_bitmap& source, int strip) {
    const int first = strip * velk_bitmap::band_rows;
    const int rows = std::min(velk_bitmap::band_rows, height_ - first);
    wxBitmap& target = strips_[size_t(strip)];
    if (!target.IsOk() || target.GetWidth() != width_ || target.GetHeight() != rows) {
        target.Create(width_, rows, 24);
    }
    wxNativePixelData data(target);
    if (!data) {
        return;
    }
    wxNativePixelData::Iterator line(data);
    for (int r = 0; r < rows; ++r) {
        const uint32_t* src = source.physical_row_data(first + r);
        wxNativePixelData::Iterator p = line;
        for (int x = 0; x < width_; ++x, ++p) {
            const uint32_t pixel = src[x];
            p.Red() = static_cast<unsigned char>(pixel >> 16);
            p.Green() = static_cast<unsigned char>(pixel >> 8);
            p.Blue() = static_cast<unsigned char>(pixel);
        }
        line.OffsetY(data, 1);
    }
}

void velk_screen_image::paint(velk_bitmap& source, wxDC& dc, int x, int y) {
    converted_last_ = 0;
    if (!source.is_ok()) {
        return;
    }
    if (source.width() != width_ || source.height() != height_) {
        width_ = source.width();
        height_ = source.height();
        strips_.assign(size_t(source.band_count()), wxBitmap());
        source.mark_all_dirty();
    }
    const int strips = int(strips_.size());
    for (int s = 0; s < strips; ++s) {
        if (source.band_dirty(s) || !strips_[size_t(s)].IsOk()) {
            convert_strip(source, s);
            ++converted_last_;
        }
    }
    source.clear_dirty();

    // Strips are in ring order; place each at the screen row its first pixel row shows.
    const int origin = source.ring_origin();
    if (origin != 0) {
        dc.SetClippingRegion(x, y, width_, height_);
    }
    for (int s = 0; s < strips; ++s) {
        const wxBitmap& strip = strips_[size_t(s)];
        if (!strip.IsOk()) {
            continue;
        }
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
