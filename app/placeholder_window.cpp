/*
 * Paints the placeholder with the part of the backdrop bitmap that lies under its own position, so
 * it matches what is painted behind it. It paints plain black when there is no backdrop callback
 * or the bitmap is not usable.
 */
#include "app/placeholder_window.h"

#include <algorithm>
#include <cstring>

placeholder_window::placeholder_window(wxWindow* parent, const wxString& name,
                                       std::function<const velk_bitmap*()> backdrop)
    : velk_embedded_window(parent, wxID_ANY, name), backdrop_(std::move(backdrop)) {}

void placeholder_window::draw(velk_bitmap& bitmap) {
    const velk_bitmap* source = backdrop_ ? backdrop_() : nullptr;
    bitmap.Clear(velk_color{0, 0, 0});
    if (source == nullptr || !source->is_ok()) {
        return;
    }
    wxPoint at = GetPosition();
    // The width is clipped to the backdrop's right edge. For example, a 100-pixel-wide window at x
    // 950 over a 1000-wide backdrop copies 50 pixels per row, and the rest of each row stays
    // black.
    int width = std::min(bitmap.width(), source->width() - at.x);
    for (int y = 0; y < bitmap.height() && at.y + y < source->height(); ++y) {
        if (width > 0 && at.x >= 0 && at.y + y >= 0) {
            // Each row is copied as 32-bit pixels. Rows above the backdrop's top or below its
            // bottom are not copied and stay black.
            std::memcpy(bitmap.row(y), source->row(at.y + y) + at.x,
                        static_cast<size_t>(width) * sizeof(uint32_t));
        }
    }
}
