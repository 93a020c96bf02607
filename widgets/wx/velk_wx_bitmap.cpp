/*
 * Converts between velk_bitmap rows of packed 32-bit pixels (alpha in the top byte, then red,
 * green, blue) and the toolkit's image and bitmap layouts. The conversions to the toolkit drop
 * alpha. Invalid input gives an empty 0x0 velk_bitmap or a default-constructed toolkit object.
 */
#include "widgets/wx/velk_wx_bitmap.h"

#include <wx/rawbmp.h>

velk_bitmap velk_bitmap_from_image(const wxImage& image) {
    if (!image.IsOk()) {
        return velk_bitmap(0, 0);
    }
    velk_bitmap result(image.GetWidth(), image.GetHeight());
    // If allocation failed, the unfilled bitmap is returned as it is.
    if (!result.is_ok()) {
        return result;
    }
    const unsigned char* rgb = image.GetData();
    const unsigned char* alpha = image.HasAlpha() ? image.GetAlpha() : nullptr;
    const int width = image.GetWidth();
    for (int y = 0; y < image.GetHeight(); ++y) {
        uint32_t* dst = result.row(y);
        for (int x = 0; x < width; ++x) {
            // wxImage rows have no padding, so pixel (x, y) is index y*width+x, with RGB at byte
            // 3*i and alpha at byte i; in a 4-wide image pixel (1, 2) is i=9 and its red is byte
            // 27.
            const size_t i = size_t(y) * size_t(width) + size_t(x);
            const uint32_t a = alpha ? alpha[i] : 255u;
            // For example, opaque pure red packs to 0xFFFF0000.
            dst[x] =
                (a << 24) | (uint32_t(rgb[3 * i]) << 16) | (uint32_t(rgb[3 * i + 1]) << 8) | rgb[3 * i + 2];
        }
    }
    // Every pixel was overwritten, so the whole bitmap is flagged as changed.
    result.mark_all_dirty();
    return result;
}

velk_bitmap velk_bitmap_from_wx(const wxBitmap& bitmap) {
    if (!bitmap.IsOk()) {
        return velk_bitmap(0, 0);
    }
    // Going through an image lets one unpacking loop serve both sources.
    return velk_bitmap_from_image(bitmap.ConvertToImage());
}

wxImage velk_bitmap_to_image(const velk_bitmap& bitmap) {
    if (!bitmap.is_ok()) {
        return wxImage();
    }
    // false skips clearing the new image, since the loop below writes every byte.
    wxImage image(bitmap.width(), bitmap.height(), false);
    unsigned char* rgb = image.GetData();
    for (int y = 0; y < bitmap.height(); ++y) {
        const uint32_t* src = bitmap.row(y);
        for (int x = 0; x < bitmap.width(); ++x) {
            *rgb++ = static_cast<unsigned char>(src[x] >> 16);
            *rgb++ = static_cast<unsigned char>(src[x] >> 8);
            *rgb++ = static_cast<unsigned char>(src[x]);
        }
    }
    return image;
}

// Written straight into the bitmap's pixels: going through an image (and the toolkit's conversion
// of it) made the main window's backdrop, redrawn at every resize, cost three times as much.
wxBitmap velk_bitmap_to_wx(const velk_bitmap& bitmap) {
    if (!bitmap.is_ok()) {
        return wxBitmap();
    }
    wxBitmap result(bitmap.width(), bitmap.height(), 24);
    wxNativePixelData data(result);
    if (!data) {
        // When raw pixel access is unavailable, the slower route through an image is used instead.
        return wxBitmap(velk_bitmap_to_image(bitmap), 24);
    }
    wxNativePixelData::Iterator line(data);
    for (int y = 0; y < bitmap.height(); ++y) {
        wxNativePixelData::Iterator p = line;
        const uint32_t* src = bitmap.row(y);
        for (int x = 0; x < bitmap.width(); ++x, ++p) {
            p.Red() = static_cast<unsigned char>(src[x] >> 16);
            p.Green() = static_cast<unsigned char>(src[x] >> 8);
            p.Blue() = static_cast<unsigned char>(src[x]);
        }
        // Each row starts from the line iterator moved by OffsetY rather than continuing from p,
        // because native rows may carry padding past the last pixel.
        line.OffsetY(data, 1);
    }
    return result;
}
