#include "widgets/wx/velk_wx_bitmap.h"

velk_bitmap velk_bitmap_from_image(const wxImage& image) {
    if (!image.IsOk()) {
        return velk_bitmap(0, 0);
    }
    velk_bitmap result(image.GetWidth(), image.GetHeight());
    if (!result.is_ok()) {
        return result;
    }
    const unsigned char* rgb = image.GetData();
    const unsigned char* alpha = image.HasAlpha() ? image.GetAlpha() : nullptr;
    const int width = image.GetWidth();
    for (int y = 0; y < image.GetHeight(); ++y) {
        uint32_t* dst = result.row(y);
        for (int x = 0; x < width; ++x) {
            const size_t i = size_t(y) * size_t(width) + size_t(x);
            const uint32_t a = alpha ? alpha[i] : 255u;
            dst[x] =
                (a << 24) | (uint32_t(rgb[3 * i]) << 16) | (uint32_t(rgb[3 * i + 1]) << 8) | rgb[3 * i + 2];
        }
    }
    result.mark_all_dirty();
    return result;
}

velk_bitmap velk_bitmap_from_wx(const wxBitmap& bitmap) {
    if (!bitmap.IsOk()) {
        return velk_bitmap(0, 0);
    }
    return velk_bitmap_from_image(bitmap.ConvertToImage());
}

wxImage velk_bitmap_to_image(const velk_bitmap& bitmap) {
    if (!bitmap.is_ok()) {
        return wxImage();
    }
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

wxBitmap velk_bitmap_to_wx(const velk_bitmap& bitmap) {
    if (!bitmap.is_ok()) {
        return wxBitmap();
    }
    return wxBitmap(velk_bitmap_to_image(bitmap), 24);
}
